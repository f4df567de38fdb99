#!/usr/bin/env python3
"""Writes the image fixtures of the D3DX image tests (tests/fixtures/image/).

A small pattern of known texels is written as a PAM file and converted with
ImageMagick into each file variant, so the files come from an encoder other
than ours. Usage: tools/make_image_fixtures.py [output folder]
"""
import os
import subprocess
import sys
import tempfile

# The pattern the tests expect: 8 x 6 texels, all different (8 x 8 for the
# files with mip levels, which the encoder writes for square powers of two).
W, H = 8, 6


def texel(x, y):
    return (32 * x, 36 * y, 255 - 30 * x, 255 - 36 * y)


# A 4 x 4 pattern of 16 colours, for the 4-bit palettes.
def texel16(x, y):
    return (85 * x, 85 * y, 255 - 85 * x, 255)


def write_pam(path, width, height, fn, alpha=True):
    depth = 4 if alpha else 3
    tupltype = "RGB_ALPHA" if alpha else "RGB"
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH {depth}\nMAXVAL 255\nTUPLTYPE {tupltype}\nENDHDR\n".encode())
        for y in range(height):
            for x in range(width):
                f.write(bytes(fn(x, y)[:depth]))


def convert(src, dst, *options):
    subprocess.run(["convert", src, *options, dst], check=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "image")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        rgba = os.path.join(tmp, "rgba.pam")
        rgb = os.path.join(tmp, "rgb.pam")
        small = os.path.join(tmp, "small.pam")
        write_pam(rgba, W, H, texel, alpha=True)
        write_pam(rgb, W, H, texel, alpha=False)
        write_pam(small, 4, 4, texel16, alpha=False)
        square = os.path.join(tmp, "square.pam")
        write_pam(square, 8, 8, texel, alpha=True)
        o = lambda name: os.path.join(out, name)
        strip = ["-strip"]  # no time stamps or text chunks: the files stay the same from run to run

        convert(rgba, "PNG32:" + o("rgba.png"), *strip)
        convert(rgb, "PNG24:" + o("rgb.png"), *strip)
        convert(rgb, "PNG24:" + o("interlaced.png"), *strip, "-interlace", "PNG")
        convert(rgb, "PNG48:" + o("rgb16.png"), *strip)
        convert(rgb, "PNG8:" + o("palette.png"), *strip)
        convert(rgb, o("grey.png"), *strip, "-channel", "G", "-separate", "-define", "png:color-type=0")

        jpeg = [*strip, "-quality", "100", "-sampling-factor", "1x1"]
        convert(rgb, o("baseline.jpg"), *jpeg)
        convert(rgb, o("progressive.jpg"), *jpeg, "-interlace", "JPEG")
        convert(rgb, o("grey.jpg"), *jpeg, "-channel", "G", "-separate", "-colorspace", "Gray")
        convert(rgb, o("cmyk.jpg"), *jpeg, "-colorspace", "CMYK")

        convert(rgb, "BMP3:" + o("rgb24.bmp"), *strip)
        convert(rgba, "BMP:" + o("argb32.bmp"), *strip)
        convert(rgb, "BMP3:" + o("palette8.bmp"), *strip, "-type", "Palette", "-compress", "None")
        convert(rgb, "BMP3:" + o("rle8.bmp"), *strip, "-type", "Palette", "-compress", "RLE")
        convert(rgb, "BMP2:" + o("os2.bmp"), *strip, "-type", "Palette")
        convert(small, "BMP3:" + o("palette4.bmp"), *strip, "-type", "Palette", "-colors", "16")
        convert(rgb, "BMP3:" + o("mono1.bmp"), *strip, "-threshold", "50%", "-type", "Bilevel")
        convert(rgb, "BMP:" + o("rgb565.bmp"), *strip, "-define", "bmp:subtype=RGB565")

        # rgb24.tga keeps the default bottom-left origin: its first stored row
        # is the picture's bottom row, so it reads upside down.
        convert(rgba, o("argb32.tga"), *strip, "-orient", "TopLeft")
        convert(rgb, o("rgb24.tga"), *strip, "-type", "TrueColor")
        convert(rgba, o("rle32.tga"), *strip, "-compress", "RLE", "-orient", "TopLeft")

        convert(rgb, "PPM:" + o("rgb.ppm"), *strip)
        convert(rgb, "PPM:" + o("ascii.ppm"), *strip, "-compress", "none")
        convert(rgb, "PFM:" + o("rgb.pfm"), *strip)
        convert(rgb, "HDR:" + o("rgbe.hdr"), *strip)

        convert(square, o("argb_mips.dds"), *strip, "-define", "dds:compression=none", "-define", "dds:mipmaps=3")
        convert(rgba, o("dxt1.dds"), *strip, "-alpha", "off", "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0")
        convert(square, o("dxt5_mips.dds"), *strip, "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=3")
        # The encoder's own decoding of its compressed files, to compare ours with.
        convert(o("dxt1.dds"), "PNG32:" + o("dxt1_reference.png"), *strip)
        convert(o("dxt5_mips.dds") + "[0]", "PNG32:" + o("dxt5_reference.png"), *strip)


if __name__ == "__main__":
    main()
