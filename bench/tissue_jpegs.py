"""Real stained tissue as 3-megapixel JPEGs for the benchmarks that run tintara-batch.

scikit-image's immunohistochemistry picture, mirrored across its edges into 2048 x 1536 (so the
tissue runs on without seams), each picture with its own crop and colour shift, saved at quality
90. Run by Debian's Python, where python3-pil and python3-skimage put their files.

    tissue_jpegs.py IHC_PNG FOLDER COUNT     writes FOLDER/tissue00.jpg ...
"""
import random
import sys

from PIL import Image, ImageOps


def main(ihc, folder, count):
    tile = Image.open(ihc).convert("RGB")
    tw, th = tile.size
    flips = [tile, ImageOps.mirror(tile), ImageOps.flip(tile), ImageOps.flip(ImageOps.mirror(tile))]
    big = Image.new("RGB", (2048 + tw, 1536 + th))
    for y in range(0, big.height, th):
        for x in range(0, big.width, tw):
            big.paste(flips[(x // tw) % 2 + 2 * ((y // th) % 2)], (x, y))
    for k in range(count):
        rng = random.Random(k)
        dx, dy = rng.randrange(tw), rng.randrange(th)
        im = big.crop((dx, dy, dx + 2048, dy + 1536))
        shift = rng.randrange(-6, 7)
        im = im.point(lambda v: max(0, min(255, v + shift)))
        im.save(f"{folder}/tissue{k:02d}.jpg", quality=90)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
