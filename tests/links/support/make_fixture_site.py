#!/usr/bin/env python3
"""Writes the small site that the walker mirrors end to end: every kind of link a page, a
shortcut, a help project, a PAD file and a link list can carry.

usage: make_fixture_site.py ROOT HOST:PORT
"""
import os
import sys

root, host = sys.argv[1], sys.argv[2]

PAGES = {
    "index.html": f"""<html><head><title>Start</title>
<link rel="stylesheet" href="style.css">
<meta http-equiv="Refresh" content="30; URL='refreshed.html'">
</head><body background="img/back.gif">
<a href="page1.html">relative</a>
<a href="/dir/page2.html">root-relative</a>
<a href="//{host}/dir/page3.html">protocol-relative</a>
<a href="dir/../page1.html#part">dot segments and a fragment</a>
<a href="q.html?a=1&amp;b=2">an entity in the query</a>
<a href="q.html?a=1&#38;b=3">a decimal reference</a>
<a href="#top">this page</a>
<img src="img/logo.png">
<a href="frames.html">frames</a>
<a href="folder">a folder without its slash</a>
<a href="missing.html">gone</a>
<a href="http://elsewhere.invalid/x.html">another host</a>
<a href="mailto:someone@example.invalid">mail</a>
<a href="JavaScript:void(0)">script</a>
<form action="/search" method="get"><input name="q"></form>
<a href="links.url">shortcut</a>
<a href="help.hhp">help project</a>
<a href="pad.xml">pad</a>
<a href="more.urls">link list</a>
<a href="xhtml.html">an XHTML page</a>
<a href="mention.html">a page that mentions an XML declaration</a>
<a href="caps.txt">a page served as text</a>
</body></html>
""",
    "page1.html": "<html><body><a href='index.html'>back</a></body></html>\n",
    "dir/page2.html": "<html><body><img src='../img/logo.png'></body></html>\n",
    "dir/page3.html": "<html><body>three</body></html>\n",
    "q.html": "<html><body>query</body></html>\n",
    "refreshed.html": "<html><body>refreshed</body></html>\n",
    "frames.html": "<html><frameset><frame src='frame1.html'><frame src='frame2.html'>"
                   "</frameset></html>\n",
    "frame1.html": "<html><body>one</body></html>\n",
    "frame2.html": "<html><body>two</body></html>\n",
    # Served after a redirect to "/folder/": its links are relative to that address.
    "folder/index.html": "<html><body><a href='inner.html'>inner</a></body></html>\n",
    "folder/inner.html": "<html><body>inner</body></html>\n",
    "style.css": "body { color: black }\n",
    "links.url": "[DEFAULT]\r\nBASEURL=http://" + host + "/short/\r\n"
                 "[InternetShortcut]\r\nURL=target.html\r\n",
    "short/target.html": "<html><body>shortcut target</body></html>\n",
    "help.hhp": "[OPTIONS]\nDefault topic=help/start.htm\n[FILES]\nhelp/topic.htm\n",
    "help/start.htm": "<html><body>help start</body></html>\n",
    "help/topic.htm": "<html><body>help topic</body></html>\n",
    "pad.xml": "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>"
               "<MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>3.11</MASTER_PAD_VERSION>"
               "</MASTER_PAD_VERSION_INFO><Web_Info><Download_URLs>"
               "<Primary_Download_URL>http://" + host + "/dl/tool.zip</Primary_Download_URL>"
               "</Download_URLs></Web_Info></XML_DIZ_INFO>\n",
    "dl/tool.zip": "PK not really a zip\n",
    "more.urls": "# listed addresses\nlisted.html\n",
    "xhtml.html": "\ufeff<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                  "<a href=\"from-xhtml.html\">x</a></body></html>\n",
    "from-xhtml.html": "<html><body>from xhtml</body></html>\n",
    "mention.html": "<html><body><pre>&lt;?xml?&gt; <?xml version=\"1.0\"?></pre>"
                    "<a href=\"from-mention.html\">m</a></body></html>\n",
    "from-mention.html": "<html><body>from mention</body></html>\n",
    "caps.txt": "<HTML><BODY><A HREF=\"from-text.html\">t</A></BODY></HTML>\n",
    "from-text.html": "<html><body>from text</body></html>\n",
    "listed.html": "<html><body>listed</body></html>\n",
}

BINARY = {
    "img/logo.png": bytes(range(256)) * 4,
    "img/back.gif": b"GIF89a" + bytes(64),
}

for name, text in PAGES.items():
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(text)
for name, data in BINARY.items():
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
