#pragma once
// The property ids of a remote resource: what a request carries to the sessions and what they
// write back about the resource. The sessions, the transfer task, the resource-info cache and the
// site walker all read and write these ids, and queue files store them, so the numbers never
// change.

#include <cstdint>

namespace tollaven {

enum ERemoteProperty : uint16_t {
    // text: the last answer, the HTTP status line or the text of the last negative FTP reply.
    kPropLastAnswer = 50,
    // int: 1 download, 2 upload, 6 file information, 8 listing; 0 none.
    kPropTaskKind = 52,
    // int: a bit set of task flags (bits 11 to 14 belong to the transfer task).
    kPropTaskFlags = 53,
    // int: nonzero transfers the file as text ("TYPE A").
    kPropTextMode = 55,
    // int: the log id of the task's log.
    kPropLogId = 56,
    // text: a local file that receives the raw response head of a successful HTTP request.
    kPropHeadFile = 57,
    // text: the request path sent in place of the remote path (set by the walker and redirects).
    kPropRequestPath = 58,
    // text: where the coded download of a gzip body is kept once it is decoded, a name its
    // setter reserved (the walker); empty keeps none. Without it, the local path and ".gz".
    kPropCodedCopyPath = 59,
    // blob: the request body ("data:..." or "file:..."); its presence makes a download a POST.
    kPropPostData = 100,
    // text: the name of the resource; after a redirect to another host, the location text.
    kPropResourceName = 101,
    // text: the "Referer:" value.
    kPropReferrer = 102,
    // text: the "Cookie:" value.
    kPropCookie = 103,
    // text: a proxy of this request's own, used in place of the configured one.
    kPropRequestProxy = 500,
    // text: the "Content-Type:" value.
    kPropContentType = 600,
    // text: the "Content-Location:" value resolved against the request's address.
    kPropContentLocation = 601,
    // int64: the size of the remote resource in bytes; -1 unknown.
    kPropRemoteSize = 602,
    // text: the remote modification time, "%m/%d/%Y %H:%M:%S".
    kPropRemoteTime = 603,
    // int: the resource's ELinkType (1 to 19 valid; 0 unknown).
    kPropLinkType = 604,
    // int: 1 when kPropRemoteSize is known.
    kPropSizeKnown = 605,
    // Two ids that every copy of resource information removes; nothing writes them any more.
    kPropDroppedInfo1 = 606,
    kPropDroppedInfo2 = 607,
    // text: the entity tag, without a leading "W/".
    kPropEntityTag = 608,
    // text: the "Content-Encoding:" value.
    kPropContentEncoding = 609,
    // text: the local time at which the information was taken, "%m/%d/%Y %H:%M:%S".
    kPropInfoTime = 610,
    // text: the content type of a request body (POST, PUT).
    kPropBodyContentType = 700,
    // int64: the size of the local file.
    kPropLocalSize = 702,
    // text: the modification time of the local file.
    kPropLocalTime = 703,
    // int: the kind of the local file (11 a folder, else the file kind of its name).
    kPropLocalKind = 704,
    // int64: bytes sent and received during the last run.
    kPropBytesSent = 800,
    kPropBytesReceived = 801,
    // int64: bytes moved in the current attempt, downloads and uploads.
    kPropAttemptDownloaded = 802,
    kPropAttemptUploaded = 803,
};

// Task kinds (kPropTaskKind).
enum ETaskKind : int32_t {
    kTaskKindNone = 0,
    kTaskKindDownload = 1,
    kTaskKindUpload = 2,
    kTaskKindFileInfo = 6,
    kTaskKindListing = 8,
};

} // namespace tollaven
