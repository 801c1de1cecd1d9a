"""PNG writing for the scripts that draw the sample game's pictures: 8-bit
RGBA, no filter, one zlib stream, so the same input gives the same bytes."""
import struct
import zlib


def _channel(c):
    """One channel as a byte: truncated toward zero, then held to 0-255."""
    return 0 if c < 0 else 255 if c > 255 else int(c)


def write_png(path, width, height, pixel):
    """Writes the picture whose pixel(x, y) gives (r, g, b, a), each 0-255."""
    rows = []
    for y in range(height):
        values = []
        for x in range(width):
            values += pixel(x, y)
        try:
            # Most rows are whole numbers within 0-255 already.
            row = bytes(values)
        except (TypeError, ValueError):
            row = bytes(map(_channel, values))
        rows.append(b"\0" + row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
