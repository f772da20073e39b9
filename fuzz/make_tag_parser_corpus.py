#!/usr/bin/env python3
"""Writes the seed corpus of the tag parser's fuzz target: small pages shaped like the web's worst
(unclosed elements, comments that are not quite comments, scripts with "<" in them, zero bytes,
stray end tags, very deep nesting) and the XML files the program writes itself.

Run from anywhere; the files go to fuzz/corpus/tag_parser/ beside this script."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "tag_parser")


def nested_tables():
    rows = []
    for r in range(12):
        cells = "".join(
            f"<td bgcolor=#eee background='img/c{r}{c}.gif'>{r}.{c}"
            + ("<table><tr><td><a href=inner.html>in</a></table>" if c == 1 else "")
            for c in range(4)
        )
        rows.append(f"<tr>{cells}\n" if r % 2 else f"<tr>{cells}</tr>\n")
    return ("<html><body background=\"bg.jpg\">\n<table border=1 width=\"100%\">\n"
            + "".join(rows) + "</table>\n<TABLE><TR><TD>upper case</td></TR></table></body></html>\n")


def unclosed_paragraphs_and_lists():
    return ("<html><head><title>Lists</title></head><body>\n"
            "<p>First paragraph<p>Second <b>bold <i>both</b> italic?</i>\n"
            "<ul><li>one<li>two <a href=\"two.html\">link</a><li>three\n"
            "<ol><li>nested<li>more</ol></ul>\n"
            "<div class=box>box<div>inner</div></div>\n"
            "<dl><dt>term<dd>definition<dt>term 2<dd>definition 2</dl>\n"
            "<select name=s><option value=1>one<option selected>two</select>\n"
            "</body></html>\n")


def comments():
    return ("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
            "<!-- plain comment -->\n<!---->\n<!-- a > b -->\n"
            "<!-->not closed here--> after\n<!--->still open---> done\n"
            "<!-- -- > -- -->\n<!- not a comment > text\n<! odd> <!>x>\n"
            "<!--[if IE]><link rel=stylesheet href=ie.css><![endif]-->\n"
            "<p>after comments <a href=c.html>c</a>\n<!-- never closed <a href=lost.html>\n")


def self_closing():
    return ("<p>Line one<br/>Line two<br />Line three<BR>\n"
            "<img src=a.png/><img src=\"b.png\" /><hr/><hr noshade/>\n"
            "<input type=checkbox checked/><meta http-equiv=refresh content=\"0;url=next.html\"/>\n"
            "<link rel=stylesheet href=s.css /><a href=x.html/>text</a>\n")


def scripts():
    return ("<html><head><script type=\"text/javascript\">\n"
            "for (var i = 0; i<10; i++) { if (a < b && c<d) x(); }\n"
            "document.write('<a href=\"gen.html\">gen</a>');\n"
            "document.write(\"</scr\" + \"ipt>\");\n</script>\n"
            "<style>p > a { color: red } a:hover{}</style>\n"
            "<script src=lib.js></script><script>if(x<y)z()</script></head>\n"
            "<body onload=\"if (a<b) go()\"><a href=after.html>after</a></body></html>\n")


def zero_bytes():
    return (b"<html>\0<body>\n<a\0 href=\"one.html\">one</a>\n<img src=\0two.png>\n"
            b"text\0with\0zeros <a href=three.html>three</a>\n<\0a href=four.html>\n"
            b"</a\0><p\0>\0</body>\0</html>\0")


def stray_end_tags():
    return ("</>\n<//>\n</td></tr></table>\n<<>\n<>x>\n< a href=spaced.html>\n"
            "<a href=ok.html>ok</a></a></a>\n</p></div></li>\n<b></>text</b>\n"
            "</html></body>trailing</\n")


def deep_nesting():
    return ("<b>" * 6000 + "<a href=deep.html>deep</a>" + "</x>" * 300 + "</b>" * 6000
            + "<a href=after.html>after</a>")


def deep_mixed():
    return "".join(f"<span><font size={i % 7}><td>" for i in range(2500)) + "<p>end" + \
        "</font></span>" * 100


def attributes():
    return ("<a href=\"double.html\" title='single quoted' data-x=unquoted>q</a>\n"
            "<a href = \"spaced.html\" >s</a>\n<a HREF=\"UPPER.HTML\">u</a>\n"
            "<a href=\"amp.cgi?a=1&amp;b=2&lt;&gt;&quot;&apos;&nbsp;&#x41;\">e</a>\n"
            "<a href=\"'nested quotes'\">n</a>\n<a href=\"unclosed>u</a>\n"
            "<a href='unclosed single>x</a>\n<a name=anchor>a</a>\n"
            "<input type=checkbox name=c checked>\n<a hreflang=en href=right.html>r</a>\n"
            "<form action=\"post.cgi\" method=POST><input name=q value=\"a &amp; b\"></form>\n"
            "<layer background=l.gif src=l.html></layer><applet archive=a.jar codebase=/c/>\n"
            "<a href=\"line\nbreak.html\">lb</a>\n<a\thref=tab.html\r\n>t</a>\n")


def realistic_page():
    links = "".join(f"<li><a href=\"section{i}.html\" class=\"ref\">Section {i}</a></li>\n"
                    for i in range(60))
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Manual &mdash; Index</title>\n"
            "<link rel=\"stylesheet\" href=\"_static/style.css\" type=\"text/css\" />\n"
            "<script src=\"_static/doctools.js\"></script>\n</head>\n<body>\n"
            "<div class=\"document\"><div class=\"body\" role=\"main\">\n"
            "<h1>Index<a class=\"headerlink\" href=\"#index\" title=\"Link\">\u00b6</a></h1>\n"
            "<p>Caf\u00e9 na\u00efve \u2014 r\u00e9sum\u00e9 &amp; more.</p>\n<ul>\n" + links +
            "</ul>\n<pre>if (a &lt; b) { return; }</pre>\n"
            "<table class=\"docutils\"><tr><th>Key</th><td>Value</td></tr></table>\n"
            "</div></div>\n<div class=\"footer\">&copy; Authors.</div>\n</body>\n</html>\n")


def truncated_inside_tag():
    return "<html><body><a href=\"cut.html\">cut</a><img src=\"never"


def truncated_inside_comment():
    return "<p>text<!-- the rest is a comment that never ends <a href=x.html>"


def settings_xml():
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Settings>\r\n  <Misc>\r\n"
            "    <Download_Folder>/home/user/Downloads</Download_Folder>\r\n"
            "    <Max_History_Size>50</Max_History_Size>\r\n  </Misc>\r\n"
            "  <Connections>\r\n    <Max_Connects>4</Max_Connects>\r\n"
            "    <Proxy>a &amp; b &lt;c&gt; &quot;d&quot;</Proxy>\r\n  </Connections>\r\n"
            "  <Empty></Empty>\r\n</Settings>\r\n")


def history_xml():
    items = "".join(f"  <Item url=\"http://example.invalid/p{i}?a=1&amp;b=2\">Item {i}</Item>\r\n"
                    for i in range(1, 20))
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<History>\r\n  X-History\r\n" + items +
            "</History>\r\n")


def favorite_xml():
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Favorite>\r\n"
            "  <Item URI=\"http://example.invalid/\" Name=\"Site\" Recursion=\"3\"/>\r\n"
            "  <Item URI=\"ftp://example.invalid/pub/\" Name=\"caf\u00e9\">text</Item>\r\n"
            "</Favorite>\r\n")


def deep_xml():
    return "<?xml version=\"1.0\"?>" + "<e>" * 5000 + "<leaf/>" + "</e>" * 5000 + "<after/>"


def mismatched_xml():
    return "<?xml version=\"1.0\"?><root><a>x</A><b>lost</b></root>"


def pad_xml():
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<XML_DIZ_INFO>\n"
            "<MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>3.11</MASTER_PAD_VERSION>"
            "</MASTER_PAD_VERSION_INFO>\n<Company_Info><Company_WebSite_URL>http://example.invalid/"
            "</Company_WebSite_URL></Company_Info>\n<Web_Info><Download_URLs>"
            "<Primary_Download_URL>http://example.invalid/setup.exe</Primary_Download_URL>"
            "</Download_URLs></Web_Info>\n</XML_DIZ_INFO>\n")


def crlf_and_tabs():
    return ("<html>\r\n\t<body>\r\n\t\t<a\r\n\t\t\thref=\"crlf.html\"\r\n\t\t>crlf</a>\r\n"
            "\t</body>\r\n</html>\r\n")


def high_bytes():
    return (b"<p>\xff\xfe\x80 bytes <a href=\"\xe9t\xe9.html\">\xe9t\xe9</a>"
            b"<\xc3\xa9l\xc3\xa9ment attr=\xa0>x</\xc3\xa9l\xc3\xa9ment>\n")


CORPUS = {
    "nested_tables.html": nested_tables,
    "unclosed_p_li.html": unclosed_paragraphs_and_lists,
    "comments.html": comments,
    "self_closing.html": self_closing,
    "scripts.html": scripts,
    "zero_bytes.html": zero_bytes,
    "stray_end_tags.html": stray_end_tags,
    "deep_nesting.html": deep_nesting,
    "deep_mixed.html": deep_mixed,
    "attributes.html": attributes,
    "realistic_page.html": realistic_page,
    "truncated_tag.html": truncated_inside_tag,
    "truncated_comment.html": truncated_inside_comment,
    "settings.xml": settings_xml,
    "history.xml": history_xml,
    "favorite.xml": favorite_xml,
    "deep.xml": deep_xml,
    "mismatched.xml": mismatched_xml,
    "pad.xml": pad_xml,
    "crlf_tabs.html": crlf_and_tabs,
    "high_bytes.html": high_bytes,
    "empty": lambda: "",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in CORPUS.items():
        content = make()
        if isinstance(content, str):
            content = content.encode("utf-8")
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
