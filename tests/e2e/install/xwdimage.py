"""A window's picture through xwd, as rows of (r, g, b) (TrueColor, 24 or 32 bits per pixel)."""
import struct
import subprocess


def grab(wid):
    data = subprocess.run(["xwd", "-silent", "-id", str(wid)], capture_output=True, check=True).stdout
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = header[7], header[11], header[12], header[19]
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    if step not in (3, 4):
        raise ValueError(f"unexpected {bits_per_pixel} bits per pixel")
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line:offset + y * bytes_per_line + width * step]
        if byte_order == 0:  # least significant byte first: B, G, R
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), step)])
        else:
            rows.append([(line[i + step - 3], line[i + step - 2], line[i + step - 1]) for i in range(0, len(line), step)])
    return rows
