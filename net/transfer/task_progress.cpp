/*
 * Turns the positions a session reports into speed, elapsed time and time left, and passes them to
 * the task and the request. Begin fixes the start time and start position, so it must come before
 * the others: the later figures are measured from these two. Every position or total change
 * recomputes the figures, but Update, Advance and Tick report them only when the report interval
 * has passed. The traffic methods are separate from this: they add to the object's own byte
 * counters and to the process-wide samplers.
 */
#include "net/transfer/task_progress.h"

#include <algorithm>
#include <climits>

#include "core/settings/property_map.h"
#include "core/tasks/clock_source.h"
#include "core/tasks/task_item.h"
#include "net/resource/remote_property_ids.h"
#include "net/transfer/throughput_sampler.h"

namespace tollaven {
namespace {

// Below this the elapsed time says nothing about a rate.
constexpr int64_t kShortestRateMs = 10;

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void AddTraffic(int64_t& counter, int sampler, int32_t count, int64_t startTime) {
    if (count <= 0)
        return;
    counter += count;
    GetThroughputSampler(sampler)->AddSample(count, startTime);
}

} // namespace

// The pointers are stored as they come, with no reference taken, so task, request and clock must
// outlive this object.
CTaskProgress::CTaskProgress(ITaskItem* task, CPropertyMap* request, EDirection direction,
                             IClockSource* clock)
    : m_task(task), m_request(request), m_direction(direction),
      m_clock(clock != nullptr ? clock : &GetSystemClockSource()) {}

int64_t CTaskProgress::Now() const {
    return m_clock->GetMillisecondsSinceStart();
}

void CTaskProgress::Begin(int64_t position, int64_t total) {
    const int64_t now = Now();
    m_startTime = now;
    m_lastActivity = now;
    m_position = position;
    m_startPosition = position;
    m_total = total;
    m_speed = -1;
    m_elapsedSeconds = 0;
    m_secondsLeft = -1;
    if (m_task != nullptr) {
        const bool download = m_direction == kDownload;
        m_task->SetProgress(download ? position : total, download ? total : position, -1, 0, -1);
    }
    if (m_request != nullptr)
        m_request->SetInt64(
            m_direction == kDownload ? kPropAttemptDownloaded : kPropAttemptUploaded, 0);
    // The figures just set count as a report, so an Update in the next 100 ms computes but does
    // not tell.
    m_lastReport = now;
}

void CTaskProgress::SetPosition(int64_t position, int64_t total) {
    m_position = position;
    m_total = total;
    const int64_t now = Now();
    m_lastActivity = now;
    ComputeFigures(now);
    Report(now);
}

// The last activity stays as it was: a new total is no movement, and the idle time that Tick
// measures runs on.
void CTaskProgress::SetTotal(int64_t total) {
    m_total = total;
    const int64_t now = Now();
    ComputeFigures(now);
    Report(now);
}

void CTaskProgress::Update(int64_t position) {
    m_position = position;
    const int64_t now = Now();
    m_lastActivity = now;
    ComputeFigures(now);
    if (now - m_lastReport >= kReportIntervalMs)
        Report(now);
}

void CTaskProgress::Advance(int64_t delta) {
    Update(m_position + delta);
}

void CTaskProgress::Tick() {
    // Update sets the last activity to now, so a stalled transfer gets fresh figures about once a
    // second, however often Tick is called.
    if (Now() - m_lastActivity >= kIdleTickMs)
        Update(m_position);
}

void CTaskProgress::ComputeFigures(int64_t now) {
    const int64_t elapsed = std::max<int64_t>(now - m_startTime, 0);
    // The rate counts only what this attempt moved: a resumed transfer starts far from 0.
    const int64_t moved = m_position - m_startPosition;
    // Started at 1,000,000 and now at 1,500,000 of 2,500,000 after 2000 ms: 500,000 * 1000 / 2000
    // gives 250,000 bytes a second, and the remaining 1,000,000 bytes give 4 seconds. Under 10 ms
    // the bytes moved stand as the speed, which also avoids a division by zero.
    const int64_t speed = elapsed >= kShortestRateMs ? moved * 1000 / elapsed : moved;
    m_speed = ClampToInt32(speed);
    m_elapsedSeconds = ClampToInt32(elapsed / 1000);
    // Without a positive speed, or with the position past the total, the time left is -1; it is 0
    // only when the two are equal.
    if (m_total > m_position && speed > 0)
        m_secondsLeft = ClampToInt32((m_total - m_position) / speed);
    else
        m_secondsLeft = m_total == m_position ? 0 : -1;
}

void CTaskProgress::Report(int64_t now) {
    m_lastReport = now;
    const bool download = m_direction == kDownload;
    // The local side is the position in a download and the total in an upload; the remote side is
    // the other one.
    const SFigures figures{download ? m_position : m_total, download ? m_total : m_position,
                           m_speed, m_elapsedSeconds, m_secondsLeft};
    // Figures that did not change are not told again: every report takes locks that all tasks
    // share.
    if (m_task != nullptr && !(figures == m_reported)) {
        m_reported = figures;
        m_task->SetProgress(figures.localBytes, figures.remoteBytes, figures.speed,
                            figures.elapsedSeconds, figures.secondsLeft);
    }
    const int64_t moved = m_position - m_startPosition;
    if (m_request != nullptr && moved != m_reportedMoved) {
        m_reportedMoved = moved;
        m_request->SetInt64(download ? kPropAttemptDownloaded : kPropAttemptUploaded, moved);
    }
}

void CTaskProgress::OnRawReceived(int32_t count, int64_t startTime) {
    AddTraffic(m_rawReceived, 2, count, startTime);
}

void CTaskProgress::OnRawSent(int32_t count, int64_t startTime) {
    AddTraffic(m_rawSent, 3, count, startTime);
}

void CTaskProgress::OnReceived(int32_t count, int64_t startTime) {
    AddTraffic(m_received, 0, count, startTime);
}

void CTaskProgress::OnSent(int32_t count, int64_t startTime) {
    AddTraffic(m_sent, 1, count, startTime);
}

} // namespace tollaven
