#!/usr/bin/env python3
"""Writes the seed corpus of the walk_content fuzz target: files of each type the walk reads
for links (pages, pages in disguise, XML documents, FTP listings, link files), each led by the
byte of the job's options and the byte that picks the node's type and its address's extension.

Run from anywhere; the files go to fuzz/corpus/walk_content/ beside this script."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "walk_content")

# Indexes into kTypes and kExtensions of fuzz/walk_content.cpp.
UNKNOWN, TEXT, HTML, URLLIST, FILE, IMAGE, AUDIO, VIDEO, ARCHIVE, FTPLIST = range(10)
URL, HHP, TXT, PAGE, NONE = range(5)
SITE = 3  # a site download, one level down

PAGE_TEXT = (b"<html><head><base href=\"/base/\"><title>t</title></head><body>"
             b"<a href=\"a.html\">a</a><img src=\"i.png\"><frame src=\"../f.html\">"
             b"<a href=\"ftp://example.test/pub/\">f</a></body></html>")
PAD = (b"<?xml version=\"1.0\"?><XML_DIZ_INFO><Web_Info><Download_URLs>"
       b"<Primary_Download_URL>http://example.test/app.zip</Primary_Download_URL>"
       b"</Download_URLs></Web_Info></XML_DIZ_INFO>")
XHTML = (b"\xef\xbb\xbf  <?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
         b"<body><a href=\"x.html\">x</a></body></html>")

SEEDS = {
    "page": (SITE, HTML, PAGE, PAGE_TEXT),
    "text_in_disguise": (SITE, TEXT, TXT, b"  \r\n<HTML>" + PAGE_TEXT[6:]),
    "file_in_disguise": (SITE, FILE, NONE, b"\x00\x01<html>" + PAGE_TEXT[6:]),
    "tag_past_the_head": (SITE, ARCHIVE, NONE, b"x" * 300 + b"<html>"),
    "image_not_a_page": (SITE, IMAGE, NONE, b"\x89PNG\r\n\x1a\n<htm"),
    "pad_as_text": (SITE, TEXT, TXT, PAD),
    "xhtml_as_video": (SITE, VIDEO, NONE, XHTML),
    "pad_as_page": (SITE, HTML, PAGE, PAD),
    "ftp_listing": (SITE, FTPLIST, NONE,
                    b"-rw-r--r-- 1 owner group 1024 Jan 12 10:30 a.txt\r\n"
                    b"drwxr-xr-x 2 owner group 512 Mar  3  2004 docs\r\n"
                    b"lrwxrwxrwx 1 0 0 4 Dec 12 10:16 up -> ..\r\n"),
    "internet_shortcut": (SITE, URLLIST, URL,
                          b"[InternetShortcut]\r\nURL=http://example.test/target.html\r\n"),
    "help_project": (SITE, URLLIST, HHP, b"[FILES]\r\nindex.htm\r\n..\\up.htm\r\n"),
    "link_list": (SITE, URLLIST, TXT, b"http://example.test/one\r\n/two\r\nthree.html\r\n"),
    "unknown_type": (SITE, UNKNOWN, NONE, PAGE_TEXT),
    "audio_empty": (SITE, AUDIO, NONE, b""),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (options, type_index, extension, content) in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(bytes([options, type_index | extension << 4]) + content)


if __name__ == "__main__":
    main()
