#!/usr/bin/env python3
"""Checks that includes inside core/, net/, links/, viewers/ and ui/ point one way: a file of a
topic folder may include its own topic and the topics listed before it, never one listed after it,
and no source file sits outside a topic folder. Prints each fault and exits 1 when there is any.

Usage: scripts/check_topic_order.py [REPOSITORY_ROOT]
"""
import os
import re
import sys

# Lowest topic first. A new topic folder is added here where its includes put it.
TOPIC_ORDER = {
    "core": ["base", "codec", "text", "tasks", "log", "files", "url", "tags", "items", "shell",
             "settings"],
    "net": ["socket", "encoding", "resource", "session", "auth", "cookies", "http", "proxy", "ftp",
            "transfer"],
    "links": ["base", "history", "forms", "site", "tree", "remote", "extract", "walk", "queue"],
    "viewers": ["loaders", "picture", "editor", "content"],
    "ui": ["controls", "links", "queue", "options", "dialogs", "main"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(' + "|".join(TOPIC_ORDER) + r')/([A-Za-z0-9_]+)/',
                     re.MULTILINE)


def topic_rank(library, topic):
    order = TOPIC_ORDER[library]
    return order.index(topic) if topic in order else None


def check(root):
    faults = []
    for library in TOPIC_ORDER:
        base = os.path.join(root, library)
        for folder, _, names in os.walk(base):
            relative = os.path.relpath(folder, base)
            topic = relative.split(os.sep)[0]
            if relative == ".":
                for name in names:
                    if name.endswith((".h", ".cpp", ".inc")):
                        faults.append(f"{library}/{name}: a source file outside any topic folder")
                continue
            rank = topic_rank(library, topic)
            if rank is None:
                faults.append(f"{library}/{topic}/: a topic folder missing from TOPIC_ORDER")
                continue
            for name in names:
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as source:
                    text = source.read()
                for included_library, included_topic in INCLUDE.findall(text):
                    if included_library != library:
                        continue
                    included_rank = topic_rank(library, included_topic)
                    if included_rank is not None and included_rank > rank:
                        faults.append(f"{os.path.relpath(path, root)} includes {library}/"
                                      f"{included_topic}/, a topic above {library}/{topic}/")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
