"""Comparing two screenshots where anti-aliasing may differ but nothing else may. Both are
shrunk to the mean colour of each 8 x 8 block: edges drawn a little differently (text, round
corners) move a block's mean little, while a fill, gradient, shadow or colour that differs
moves it much. Differences are in levels of 0..255."""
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


def block_means(image):
    width, height, pixels = image
    columns = (width + BLOCK - 1) // BLOCK
    rows = (height + BLOCK - 1) // BLOCK
    sums = [[0, 0, 0] for _ in range(columns * rows)]
    counts = [0] * (columns * rows)
    for y in range(height):
        line = y * width * 3
        block_row = (y // BLOCK) * columns
        for x in range(width):
            i = line + x * 3
            k = block_row + x // BLOCK
            s = sums[k]
            s[0] += pixels[i]
            s[1] += pixels[i + 1]
            s[2] += pixels[i + 2]
            counts[k] += 1
    return [[c / n for c in s] for s, n in zip(sums, counts)]


def compare(a, b):
    """Answers (mean over the blocks, largest of one block) of the difference of the blocks'
    mean colours, the largest channel counting."""
    if a[:2] != b[:2]:
        raise ValueError(f"sizes differ: {a[:2]} and {b[:2]}")
    differences = [max(abs(x - y) for x, y in zip(ma, mb)) for ma, mb in zip(block_means(a), block_means(b))]
    return sum(differences) / len(differences), max(differences)
