"""Pictures and a sort-method setup file for the tests that run the tintara-batch program."""
import struct


def bmp(width, height, discs):
    """A 24-bit BMP, white, with filled discs (x, y, r, (R, G, B))."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # rows bottom-up
        row = bytearray()
        for x in range(width):
            colour = (255, 255, 255)
            for cx, cy, r, c in discs:
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    colour = c
            row += bytes((colour[2], colour[1], colour[0]))
        rows.append(bytes(row) + b"\0" * (stride - width * 3))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


# The Red share method: type 1 pure red (sign +, weight 1), type 2 pure blue (weight 3).
METHOD_SETUP = "\r\n".join([
    "[BORDER]", "cdTextBordSetting_ind3=0.0", "",
    "[COLOR]",
    "RGB_MIN_0_ind3=255", "RGB_MAX_0_ind3=255", "RGB_HMIN_0_ind3=100", "RGB_HMAX_0_ind3=100",
    "cdHistoscoreTPlus_0=+", "cdHistoscoreTNom_0=1",
    "RGB_MIN_1_ind3=16711680", "RGB_MAX_1_ind3=16711680", "RGB_HMIN_1_ind3=0", "RGB_HMAX_1_ind3=0",
    "cdHistoscoreTPlus_1=-", "cdHistoscoreTNom_1=3", ""])


def tiled_tiff(width, height, tile, discs):
    """An uncompressed RGB TIFF in tiles of tile x tile pixels, white, with filled discs (x, y, r,
    (R, G, B)): the simplest file the slide reader takes for a whole slide."""
    across, down = (width + tile - 1) // tile, (height + tile - 1) // tile

    def colour(x, y):
        for cx, cy, r, c in discs:
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                return c
        return (255, 255, 255)

    tiles = []
    for ty in range(down):
        for tx in range(across):
            data = bytearray()
            for y in range(ty * tile, ty * tile + tile):
                for x in range(tx * tile, tx * tile + tile):
                    data += bytes(colour(x, y)) if x < width and y < height else b"\xff\xff\xff"
            tiles.append(bytes(data))
    body = bytearray(b"II*\0" + struct.pack("<I", 0))  # the directory's place is filled in below
    offsets = []
    for data in tiles:
        offsets.append(len(body))
        body += data
    extra = bytearray()  # values too long for their entry, placed after the directory

    def place(values, kind):
        return len(body) + 2 + 12 * 11 + 4 + len(extra), struct.pack("<%d%s" % (len(values), kind), *values)

    entries = []

    def entry(tag, kind, values):
        code, size = {"H": (3, 2), "I": (4, 4)}[kind]
        packed = struct.pack("<%d%s" % (len(values), kind), *values)
        if len(packed) <= 4:
            entries.append(struct.pack("<HHI", tag, code, len(values)) + packed.ljust(4, b"\0"))
        else:
            at, data = place(values, kind)
            extra.extend(data)
            entries.append(struct.pack("<HHII", tag, code, len(values), at))

    entry(256, "I", [width])
    entry(257, "I", [height])
    entry(258, "H", [8, 8, 8])
    entry(259, "H", [1])
    entry(262, "H", [2])
    entry(277, "H", [3])
    entry(284, "H", [1])
    entry(322, "I", [tile])
    entry(323, "I", [tile])
    entry(324, "I", offsets)
    entry(325, "I", [len(t) for t in tiles])
    struct.pack_into("<I", body, 4, len(body))
    return bytes(body) + struct.pack("<H", len(entries)) + b"".join(entries) + struct.pack("<I", 0) + bytes(extra)
