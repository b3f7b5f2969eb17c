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
