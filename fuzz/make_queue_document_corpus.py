#!/usr/bin/env python3
"""Writes the seed corpus of the queue document fuzz target: the empty queue, a site walk with
links of several statuses, walks with duplicates, local folders and an empty site item, stored
local files inside and outside their jobs' folders, a node that carries a flag never stored,
and files refused for each reason (another version, a cut, a lying count, bytes after the last
walk). Walks saved by the program itself sit beside them as saved_*.

Run from anywhere; the files go to fuzz/corpus/queue_document/ beside this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "queue_document")

MAGIC = b"LP-Q 1.0"


def i32(value):
    return struct.pack("<i", value)


def u32(value):
    return struct.pack("<I", value)


def text(value):
    data = value.encode()
    assert len(data) < 255
    return bytes([len(data)]) + data


def text_entry(key, value):
    return struct.pack("<HB", key, 4) + text(value)


def int_entry(key, value):
    return struct.pack("<HB", key, 1) + i32(value)


def site_item(uri, kind=6, recursion=2, destination=None):
    entries = [text_entry(0, "FFFFFFFF"), text_entry(1, "00000002"), text_entry(2, "0"),
               text_entry(4, "0"), text_entry(6, "0"), text_entry(7, "0"),
               text_entry(100, uri)]
    if destination is not None:
        entries.append(text_entry(102, destination))
    entries += [int_entry(116, recursion), int_entry(119, kind)]
    return b"MDSA" + i32(len(entries)) + b"".join(entries)


def node(level, category, kind, status, name, url, local, children, flags=0x403):
    """A node record: version, positions, flags, classifications, nine texts, sizes, date and
    the number of children (whose records follow)."""
    return (i32(1) + i32(level) + i32(level) + i32(7) + i32(40) + u32(flags) + i32(1) +
            i32(category) + i32(kind) + i32(0) + i32(status) + i32(2 if url else 1) +
            text(name) + text(url) + text(local) + text("<a href=x>") + text(url or local) +
            text("") + text("") + text("") + text("") + struct.pack("<qq", 2, -1) +
            i32(0) + struct.pack("<d", 1.5) + i32(children))


HTML, IMAGE, LOCALFOLDER, ARCHIVE = 2, 5, 11, 8
WAITING, PROCESSING, PARSED, DOWNLOADED, STOPPED, EXTERNAL = 1, 2, 4, 5, 12, 14

ONE_WALK = (MAGIC + i32(1) + i32(1) + site_item("http://127.0.0.1:9/a/") +
            node(0, 1, HTML, STOPPED, "a", "http://127.0.0.1:9/a/", "/nonexistent/a/i.html", 3) +
            node(1, 1, IMAGE, PROCESSING, "b", "http://127.0.0.1:9/a/b.png", "/nonexistent/b", 0) +
            node(1, 1, HTML, WAITING, "c", "http://127.0.0.1:9/a/c.html", "", 1) +
            node(2, 1, IMAGE, WAITING, "b", "http://127.0.0.1:9/a/b.png", "", 0) +
            node(1, 3, ARCHIVE, EXTERNAL, "d", "http://127.0.0.2:9/d.zip", "", 0, 0x802))

LOCAL_WALK = (MAGIC + i32(1) + i32(2) + site_item("/tmp", kind=0) +
              node(0, 2, LOCALFOLDER, PARSED, "/", "", "/", 1) +
              node(0, 1, LOCALFOLDER, WAITING, "tmp", "", "/tmp", 2) +
              node(1, 1, HTML, DOWNLOADED, "x", "", "/tmp/nonexistent.html", 0) +
              node(1, 1, LOCALFOLDER, WAITING, "y", "", "/tmp/nonexistent", 0) +
              b"MDSE" + node(0, 1, HTML, WAITING, "e", "http://127.0.0.1:9/e", "", 0))

CHAIN = MAGIC + i32(1) + i32(1) + site_item("http://127.0.0.1:9/0")
for depth in range(200):
    CHAIN += node(depth, 1, HTML, STOPPED, "n", "http://127.0.0.1:9/%d" % depth, "",
                  1 if depth < 199 else 0)

# Stored local files of a site walk into /nonexistent-dl and of a file download of kind 4 whose
# destination names a file: inside the job's folder (kept), and outside it by every road (named
# afresh when the queue is opened).
STORED_PATHS = [
    "/nonexistent-dl/a/x.html", "/etc/cron.d/x", "/nonexistent-dl/../etc/x",
    "/nonexistent-dl/./x", "/nonexistent-dl//x", "/nonexistent-dlx/x", "/nonexistent-dl", "/",
    "x.html", "../x", "/nonexistent-tollaven-fuzz/downloads/y.html",
]
PATHS_WALK = (site_item("http://127.0.0.1:9/p/", destination="/nonexistent-dl") +
              node(0, 1, HTML, STOPPED, "p", "http://127.0.0.1:9/p/", "/nonexistent-dl/p.html",
                   len(STORED_PATHS)) +
              b"".join(node(1, 1, IMAGE, DOWNLOADED, "n%d" % i, "http://127.0.0.1:9/p/%d" % i,
                            path, 0) for i, path in enumerate(STORED_PATHS)))
FILE_JOB = (site_item("http://127.0.0.1:9/f.zip", kind=4, destination="/nonexistent-dl/f.zip") +
            node(0, 1, ARCHIVE, STOPPED, "f", "http://127.0.0.1:9/f.zip", "/nonexistent-dl/f.zip",
                 1) +
            node(1, 1, ARCHIVE, STOPPED, "g", "http://127.0.0.1:9/g.zip", "/tmp/g.zip", 0))
# Two walks that share an address, the second's node marked as leaving its project, a flag
# that only an emptying project sets.
LEAVING = 0x80000403
def two_walks_sharing(flags):
    return b"".join(site_item("http://127.0.0.1:9/%s/" % top) +
                    node(0, 1, HTML, STOPPED, top, "http://127.0.0.1:9/%s/" % top, "", 1) +
                    node(1, 1, IMAGE, STOPPED, "b", "http://127.0.0.1:9/b.png", "", 0,
                         flags if top == "s" else 0x403)
                    for top in ("r", "s"))


SEEDS = {
    "stored_paths": MAGIC + i32(1) + i32(2) + PATHS_WALK + FILE_JOB,
    "leaving_flag": MAGIC + i32(1) + i32(2) + two_walks_sharing(LEAVING),
    "empty_queue": MAGIC + i32(1) + i32(0),
    "one_walk": ONE_WALK,
    "local_walk": LOCAL_WALK,
    "chain": CHAIN,
    "version_2": MAGIC + i32(2) + ONE_WALK[12:],
    "cut": ONE_WALK[:-30],
    "lying_count": MAGIC + i32(1) + i32(1000000) + ONE_WALK[16:],
    "extra_bytes": ONE_WALK + b"\0",
    "short": MAGIC[:5],
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)
