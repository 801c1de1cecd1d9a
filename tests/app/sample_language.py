#!/usr/bin/env python3
"""Checks that the sample game speaks one language, Japanese: every text a
player of the sample reads, in the table of the sample's text files below
(the battle texts, the story's pages, the words the scripts draw into the
pictures), and the battle log and place names of a run's log, holds no
English word. An English word is a run of two or more Latin letters that is
not one of the words a Japanese screen writes in Latin letters as well (the
keys' caps, HP, Lv, the game's own name); format conversions, colour tags
and the battle log's name tags are no words.
Usage: sample_language.py SAMPLE_FOLDER [LOG]
Prints each English text it finds, with where it stands; exits 1 when any."""
import json
import os
import re
import sys

# Latin words that Japanese screens write as they stand: the keys' caps, the
# status abbreviations and the game's own name.
LATIN = {
    "Esc", "Tab", "Enter", "Ctrl", "Shift", "Alt", "Home", "End", "PgUp", "PgDn", "Insert", "Delete",
    "HP", "MP", "TP", "DP", "Lv", "Solmarch",
}
# What no player reads as a word: printf conversions, the text colour tags
# ("[3f7f3f]", "[]", "[FFFFA050]"), the battle log's tags ("<unit>"), the
# icon codes ("{%02x}") and the story's ruby ("{漢字/かんじ}" keeps its
# reading, which is Japanese anyway).
NOT_WORDS = re.compile(r"%[-+ 0#]*\d*(?:\.\d+)?[a-zA-Z]|\[[0-9A-Fa-f]*\]|<[a-z0-9!]+>|\{[^}]*\}|\\[rn]")
WORD = re.compile(r"[A-Za-z]{2,}")


def english_words(text):
    return [w for w in WORD.findall(NOT_WORDS.sub(" ", text)) if w not in LATIN]


def texts_of(value):
    """The texts of a btText entry: a text, or its variants (null for a
    variant left out)."""
    if isinstance(value, str):
        return [value]
    if isinstance(value, list):
        return [v for v in value if isinstance(v, str)]
    return []


def bt_text(sample):
    """Every text of every group of the battle texts."""
    table = json.load(open(os.path.join(sample, "tables", "btText.json"), encoding="utf-8"))
    for group, entries in table.items():
        for key, value in entries.items():
            for text in texts_of(value):
                yield "btText %s/%s" % (group, key), text


def story(sample):
    """The story's speakers, pages and answers: the strings its _name, _text
    and _select calls show."""
    path = os.path.join(sample, "story", "story.lua")
    call = re.compile(r"\b(_name|_text|_select)\((.*)\)")
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        found = call.search(line)
        if found:
            for text in re.findall(r'"((?:[^"\\]|\\.)*)"', found.group(2)):
                yield "story.lua:%d" % number, text


def scripts_module(sample, name):
    sys.path.insert(0, os.path.join(sample, "..", "scripts"))
    sys.dont_write_bytecode = True
    return __import__(name)


def pictures(sample):
    """The words the sample's scripts draw into its pictures: the title's
    items, the game's subtitle, the town's name and places, the staff roll,
    the map's names and the training field's plank."""
    title = scripts_module(sample, "make_sample_title")
    for text in title.ITEMS + [title.NAME, title.SUBTITLE, title.TOWN_NAME]:
        yield "make_sample_title.py", text
    for text, _ in title.TOWN:
        yield "make_sample_title.py TOWN", text
    for code, value in title.STAFF:
        if isinstance(value, str):
            yield "make_sample_title.py STAFF", value
    scenes = scripts_module(sample, "make_sample_scenes")
    for _, _, text in scenes.MAP_LINKS:
        yield "make_sample_scenes.py MAP_LINKS", text
    field = scripts_module(sample, "make_sample_field")
    yield "make_sample_field.py SIGN_TEXT", field.SIGN_TEXT


# The table of the sample's text files: what a player reads, file by file.
SOURCES = [bt_text, story, pictures]

# The lines of a run's log that show what the player read: the battle log,
# line for line, and the names of the floors entered.
LOG_LINES = [
    (re.compile(r"^battle log: (.*)$"), "the battle log"),
    (re.compile(r"^data: entering (.*)$"), "the floor's name"),
    (re.compile(r"^data: then (.*), in .*$"), "the next floor's name"),
]


def log_texts(path):
    with open(path, encoding="utf-8", errors="replace") as log:
        for number, line in enumerate(log, 1):
            line = line.rstrip("\r\n")
            for pattern, what in LOG_LINES:
                found = pattern.match(line)
                if found:
                    yield "%s, log line %d" % (what, number), found.group(1)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sample = sys.argv[1]
    failures = []
    seen = 0
    for source in SOURCES:
        for where, text in source(sample):
            seen += 1
            words = english_words(text)
            if words:
                failures.append("%s: %r (%s)" % (where, text, ", ".join(words)))
    if len(sys.argv) == 3:
        lines = 0
        for where, text in log_texts(sys.argv[2]):
            lines += 1
            words = english_words(text)
            if words:
                failures.append("%s: %r (%s)" % (where, text, ", ".join(words)))
        if lines == 0:
            failures.append("the log holds no battle log line to read")
    if seen == 0:
        failures.append("no text of the sample was read")
    for failure in failures:
        print("English where Japanese is expected: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
