"""PNG writing for the scripts that draw the sample game's pictures: 8-bit
RGBA, no filter, one zlib stream, so the same input gives the same bytes."""
import struct
import zlib


def _channel(c):
    """One channel as a byte: truncated toward zero, then held to 0-255."""
    return 0 if c < 0 else 255 if c > 255 else int(c)


def _row_bytes(values):
    """A row of channels as bytes, each as _channel makes it."""
    try:
        # Most rows are whole numbers within 0-255 already.
        return bytes(values)
    except (TypeError, ValueError):
        pass
    try:
        # int truncates toward zero as _channel does, and within (-1, 256) it
        # gives the byte _channel gives; any value beyond fails here (as a
        # number past 255 or below 0, or one int refuses), and the row is made
        # again one channel at a time.
        return bytes(map(int, values))
    except (TypeError, ValueError, OverflowError):
        return bytes(map(_channel, values))


def write_rows(path, width, height, row):
    """Writes the picture whose row(y) gives the row's channels, r, g, b, a of
    one pixel after another, each 0-255."""
    rows = [b"\0" + _row_bytes(row(y)) for y in range(height)]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_png(path, width, height, pixel):
    """Writes the picture whose pixel(x, y) gives (r, g, b, a), each 0-255."""
    xs = range(width)

    def row(y):
        values = []
        for x in xs:
            values += pixel(x, y)
        return values

    write_rows(path, width, height, row)
