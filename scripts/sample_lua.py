"""The sample's Lua scripts, written in UTF-8, as the engine reads them: in
the program's code page (CP932).

A double-byte character whose second byte is 0x5C (the backslash) would
escape the character after it inside a quoted Lua string, so there that byte
is written twice and the string keeps one; in long strings and comments the
bytes are kept as they are. A character outside strings and comments, or one
that CP932 cannot write, fails the conversion with the file and line."""
import sys


class ScriptError(Exception):
    pass


def _long_bracket(text, i):
    """The level of a long bracket "[==[" opening at i, or -1."""
    if i >= len(text) or text[i] != "[":
        return -1
    j = i + 1
    while j < len(text) and text[j] == "=":
        j += 1
    return j - i - 1 if j < len(text) and text[j] == "[" else -1


def to_cp932(text, name):
    """The script's bytes in CP932; `name` names the file in an error."""
    if text.startswith("\ufeff"):
        text = text[1:]
    out = bytearray()
    line = 1

    def put(ch, quoted):
        try:
            b = ch.encode("cp932")
        except UnicodeEncodeError:
            raise ScriptError("%s:%d: %r has no form in the program's code page (CP932)" % (name, line, ch))
        out.extend(b)
        if quoted and len(b) == 2 and b[1] == 0x5C:
            out.extend(b"\\")

    def copy_long(i, level):
        """Copies a long string or comment whose bracket opens at i."""
        nonlocal line
        close = "]" + "=" * level + "]"
        end = text.find(close, i + level + 2)
        if end < 0:
            raise ScriptError("%s:%d: a long bracket that never closes" % (name, line))
        for ch in text[i:end + len(close)]:
            put(ch, False)
            line += ch == "\n"
        return end + len(close)

    i = 0
    while i < len(text):
        ch = text[i]
        if text.startswith("--", i):
            level = _long_bracket(text, i + 2)
            if level >= 0:
                out.extend(b"--")
                i = copy_long(i + 2, level)
                continue
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            for c in text[i:end]:
                put(c, False)
            i = end
            continue
        level = _long_bracket(text, i)
        if level >= 0:
            i = copy_long(i, level)
            continue
        if ch in "\"'":
            put(ch, False)
            i += 1
            while i < len(text) and text[i] != ch:
                if text[i] == "\n":
                    raise ScriptError("%s:%d: a string that never closes" % (name, line))
                if text[i] == "\\" and i + 1 < len(text):
                    put("\\", False)
                    i += 1
                    line += text[i] == "\n"
                put(text[i], True)
                i += 1
            if i < len(text):
                put(ch, False)
                i += 1
            continue
        if ord(ch) >= 0x80:
            raise ScriptError("%s:%d: %r stands outside a string or a comment" % (name, line, ch))
        out.append(ord(ch))
        line += ch == "\n"
        i += 1
    return bytes(out)


def convert(source, target):
    """Writes the UTF-8 script `source` to `target` in CP932."""
    try:
        with open(source, encoding="utf-8") as f:
            text = f.read()
    except UnicodeDecodeError as e:
        raise ScriptError("%s: is not UTF-8 (%s)" % (source, e.reason))
    data = to_cp932(text, source)
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    # sample_lua.py SOURCE TARGET [SOURCE TARGET ...]
    args = sys.argv[1:]
    if not args or len(args) % 2:
        sys.exit("usage: sample_lua.py SOURCE TARGET [SOURCE TARGET ...]")
    try:
        for k in range(0, len(args), 2):
            convert(args[k], args[k + 1])
    except ScriptError as e:
        sys.exit("sample_lua.py: %s" % e)
