"""Comparing two screenshots (binary PPM) where anti-aliasing may differ but nothing else may:
the mean difference per 8 x 8 block, in levels of 0..255 averaged over the three channels."""
BLOCK = 8


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path} is not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height * 3]


def crop(image, box):
    width, height, pixels = image
    x0, y0 = max(0, int(box["x"])), max(0, int(box["y"]))
    x1, y1 = min(width, int(box["x"] + box["width"])), min(height, int(box["y"] + box["height"]))
    rows = [pixels[(y * width + x0) * 3:(y * width + x1) * 3] for y in range(y0, y1)]
    return x1 - x0, y1 - y0, b"".join(rows)


def compare(a, b):
    """Answers (mean difference over the image, largest mean difference of one block)."""
    width, height, pa = a
    if (width, height) != b[:2]:
        raise ValueError(f"sizes differ: {a[:2]} and {b[:2]}")
    pb = b[2]
    columns = (width + BLOCK - 1) // BLOCK
    rows = (height + BLOCK - 1) // BLOCK
    sums = [0] * (columns * rows)
    counts = [0] * (columns * rows)
    total = 0
    for y in range(height):
        line = y * width * 3
        block_row = (y // BLOCK) * columns
        for x in range(width):
            i = line + x * 3
            d = abs(pa[i] - pb[i]) + abs(pa[i + 1] - pb[i + 1]) + abs(pa[i + 2] - pb[i + 2])
            k = block_row + x // BLOCK
            sums[k] += d
            counts[k] += 3
            total += d
    worst = max(s / c for s, c in zip(sums, counts) if c)
    return total / (width * height * 3), worst
