"""Writes a seed corpus made by one of the make_*_corpus.py scripts."""

import os


def write_corpus(folder, corpus):
    """Writes each entry of `corpus` (file name -> function giving str or bytes) into `folder`."""
    os.makedirs(folder, exist_ok=True)
    for name, make in corpus.items():
        content = make()
        if isinstance(content, str):
            content = content.encode("utf-8")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
