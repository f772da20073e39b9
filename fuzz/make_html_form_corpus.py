#!/usr/bin/env python3
"""Writes the seed corpus of the form fuzz target: every control kind, lists written every way
pages write them, and forms built to break the layout and the query (sizes beyond any cap,
hundreds of fields, names and values full of the characters that end a pair, a list that never
ends).

Run from anywhere; the files go to fuzz/corpus/html_form/ beside this script."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "html_form")
def every_kind():
    return ("<form method=post action=x>\n"
            "<input name=t value=text size=12><input type=password name=p value=pw>\n"
            "<input type=file name=f><input type=submit name=s><input type=reset>\n"
            "<input type=button value=B><input type=image name=i src=i.gif>\n"
            "<input type=hidden name=h value=hidden><input type=checkbox name=c checked>label\n"
            "<input type=radio name=r value=1 checked>one<input type=radio name=r value=2>two\n"
            "<input type=color name=k value=#ff0000>\n"
            "<select name=s1><option>a<option selected>b</select>\n"
            "<select name=s2 size=4 multiple><option selected>x<option selected>y</select>\n"
            "<textarea name=ta cols=30 rows=4>area &amp; text</textarea></form>\n")


def lists_every_way():
    return ("<form><select name=a><option value=1>One</option><option value=2 selected>Two"
            "</option></select>\n<SELECT NAME=b SIZE=3><OPTGROUP LABEL=g><OPTION>x<OPTION "
            "SELECTED>y</OPTGROUP><OPTION title=selected>z</SELECT>\n"
            "<select name=c><option>outer<select name=d><option>inner</select>after</select>\n"
            "<select name=e></select><select name=f><option></select></form>\n")


def huge_sizes():
    return ("<form><input name=a size=99999999999999999999><input type=submit size=2147483647>"
            "<select name=b size=4294967296 multiple><option>o</select>"
            "<textarea name=c cols=-2147483648 rows=0x7fffffff></textarea>"
            "<textarea cols=1e9 rows=' 5000 '>x</textarea></form>")


def many_fields():
    rows = "".join(f"<select name=s{i} size=1000><option>{i}</select>\n" for i in range(80))
    radios = "".join(f"<input type=radio name=r value={i}>{i}\n" for i in range(80))
    return "<form>" + rows + radios + "</form>"


def hostile_values():
    return (b"<form><input name='a&b=c#d' value='x+y&z=w%41#f\r\n\x01\x7f'>"
            b"<input type=hidden name=\"%zz\" value=\"&amp;&lt;&#x26;&#38;\">"
            b"<input type=submit name='&' value='='><input name=\xc3\xa9 value=\xff\xfe>"
            b"<textarea name=t>\x00zero\x00</textarea></form>")


def never_ends():
    return ("<form method=POST><select name=s><option>a<option>b<input name=i value=v>"
            "<textarea name=t>open <input type=checkbox name=c checked")


CORPUS = {
    "every_kind.html": every_kind,
    "lists.html": lists_every_way,
    "huge_sizes.html": huge_sizes,
    "many_fields.html": many_fields,
    "hostile_values.html": hostile_values,
    "never_ends.html": never_ends,
    "empty": lambda: "",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in CORPUS.items():
        content = make()
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content.encode("utf-8") if isinstance(content, str) else content)


if __name__ == "__main__":
    main()
