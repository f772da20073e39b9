#pragma once
// The progress object of a transfer task: sessions report positions through its progress half
// and connections report the bytes they move through its traffic half. It turns positions into
// the task's figures (speed, elapsed time, time left) at most ten times a second, and feeds
// the process-wide throughput samplers.
//
// One object serves one attempt (or, for the traffic counts, one run) on the task's worker
// thread; nothing here is shared with other threads except through the task's own setters.

#include <climits>
#include <cstdint>

#include "net/session/transfer_progress.h"
#include "net/socket/traffic_observer.h"

namespace tollaven {

class CPropertyMap;
class IClockSource;
class ITaskItem;

class CTaskProgress : public ITransferProgress, public ITrafficObserver {
public:
    enum EDirection : int32_t { kUpload = 0, kDownload = 1 };

    // Figures go to `task` (when not null) and the bytes of the attempt to property 802
    // (download) or 803 (upload) of `request` (when not null). Without a clock the process's
    // clock is used.
    CTaskProgress(ITaskItem* task, CPropertyMap* request, EDirection direction,
                  IClockSource* clock = nullptr);

    void Begin(int64_t position, int64_t total) override;
    void SetPosition(int64_t position, int64_t total) override;
    void Update(int64_t position) override;
    void SetTotal(int64_t total) override;
    void Advance(int64_t delta) override;
    void Tick() override;

    void OnRawReceived(int32_t count, int64_t startTime) override;
    void OnRawSent(int32_t count, int64_t startTime) override;
    void OnReceived(int32_t count, int64_t startTime) override;
    void OnSent(int32_t count, int64_t startTime) override;

    int64_t GetPosition() const { return m_position; }
    int64_t GetStartPosition() const { return m_startPosition; }
    int64_t GetTotal() const { return m_total; }
    // Whether the attempt moved the position beyond where it began.
    bool HasMoved() const { return m_position > m_startPosition; }
    int32_t GetSpeed() const { return m_speed; }
    int32_t GetElapsedSeconds() const { return m_elapsedSeconds; }
    int32_t GetSecondsLeft() const { return m_secondsLeft; }

    int64_t GetBytesReceived() const { return m_received; }
    int64_t GetBytesSent() const { return m_sent; }
    int64_t GetRawBytesReceived() const { return m_rawReceived; }
    int64_t GetRawBytesSent() const { return m_rawSent; }

    // Reports are at most this often, apart from SetPosition and SetTotal.
    static constexpr int64_t kReportIntervalMs = 100;
    // Tick ages the figures once nothing moved for this long.
    static constexpr int64_t kIdleTickMs = 1000;

private:
    struct SFigures {
        int64_t localBytes = 0;
        int64_t remoteBytes = -1;
        int32_t speed = -1;
        int32_t elapsedSeconds = 0;
        int32_t secondsLeft = -1;
        bool operator==(const SFigures&) const = default;
    };

    int64_t Now() const;
    // Speed, elapsed time and time left from the position and the clock.
    void ComputeFigures(int64_t now);
    void Report(int64_t now);

    ITaskItem* const m_task;
    CPropertyMap* const m_request;
    const EDirection m_direction;
    IClockSource* const m_clock;

    int64_t m_startTime = 0;
    int64_t m_lastActivity = 0;
    int64_t m_lastReport = 0;
    int64_t m_total = -1;
    int64_t m_position = 0;
    int64_t m_startPosition = 0;
    int32_t m_speed = -1;
    int32_t m_elapsedSeconds = 0;
    int32_t m_secondsLeft = -1;
    // What the last report told, so that an unchanged one is not told again.
    SFigures m_reported{0, INT64_MIN, 0, 0, 0};
    int64_t m_reportedMoved = -1;

    int64_t m_rawReceived = 0;
    int64_t m_rawSent = 0;
    int64_t m_received = 0;
    int64_t m_sent = 0;
};

} // namespace tollaven
