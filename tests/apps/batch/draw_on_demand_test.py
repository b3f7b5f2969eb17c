#!/usr/bin/env python3
"""tintara-batch starts Qt's GUI application (its platform and fonts) only for a run that draws
text: a run that reads, analyses and writes tables loads no platform plugin, and a run asked for
annotated pictures still draws them, with no display and no platform named by the caller.
Likewise it loads OpenCV (through its stain module) only for a run that measures stains, OpenSlide
only for a run over a slide, GEOS only for a run with regions, and libwmf never (metafiles are drawn
by tintara-wmf-draw)."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from batch_pictures import METHOD_SETUP, bmp, tiled_tiff  # noqa: E402


def loaded(batch, work, extra, out, picture="disc.bmp"):
    """Runs the batch; its exit status and the libraries the dynamic loader opened for it."""
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")}
    env["LD_DEBUG"] = "files"
    command = [batch, "--method-setup", "method.ini", "--targets", "random:12", "--quiet", "--out", out] + extra
    done = subprocess.run(command + [picture], cwd=work, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, errors="replace")
    return done.returncode, set(re.findall(r"file=(\S+)", done.stderr))


def run(batch, work, extra, out):
    # The dynamic loader names every library it opens, the platform plugin among them.
    rc, libraries = loaded(batch, work, extra, out)
    return rc, any("platforms/libq" in name for name in libraries)


# Which libraries a run loads or leaves alone, by the kind of run: (what, options, picture, a file
# of the results it must write, names it must load, names it must not load).
LIBRARIES_BY_RUN = [
    ("a plain run", [], "disc.bmp", "disc.results.txt", [],
     ["libopencv", "libtintara-stain-steps", "libopenslide", "libgeos", "libwmf", "platforms/libq"]),
    ("a run measuring stains", ["--stains", "H-DAB"], "disc.bmp", "disc.nuclei.csv",
     ["libopencv_imgproc", "libtintara-stain-steps"], ["libopenslide", "libgeos", "libwmf", "platforms/libq"]),
    ("a run over a slide", [], "slide.svs", "slide.fields.csv", ["libopenslide"],
     ["libopencv", "libtintara-stain-steps", "libgeos", "libwmf", "platforms/libq"]),
]


def check_libraries(batch, work, failures):
    for what, extra, picture, result, wanted, unwanted in LIBRARIES_BY_RUN:
        out = "libraries-" + re.sub(r"\W+", "-", what)
        rc, libraries = loaded(batch, work, extra, out, picture)
        if rc != 0 or not os.path.exists(os.path.join(work, out, result)):
            failures.append(f"{what} failed or wrote no {result} (exit {rc})")
        for name in wanted:
            if not any(name in library for library in libraries):
                failures.append(f"{what} did not load {name}")
        for name in unwanted:
            if any(name in library for library in libraries):
                failures.append(f"{what} loaded {name}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    batch = os.path.abspath(parser.parse_args().batch)
    failures = []
    with tempfile.TemporaryDirectory(prefix="tintara-draw-") as work:
        with open(os.path.join(work, "disc.bmp"), "wb") as f:
            f.write(bmp(120, 80, [(40, 40, 14, (255, 0, 0)), (85, 40, 14, (0, 0, 255))]))
        with open(os.path.join(work, "slide.svs"), "wb") as f:
            f.write(tiled_tiff(300, 200, 128, [(100, 100, 30, (255, 0, 0)), (200, 100, 30, (0, 0, 255))]))
        with open(os.path.join(work, "method.ini"), "w", newline="") as f:
            f.write(METHOD_SETUP)

        check_libraries(batch, work, failures)

        rc, platform = run(batch, work, [], "plain")
        if rc != 0 or not os.path.exists(os.path.join(work, "plain", "summary.csv")):
            failures.append(f"a run without drawing failed (exit {rc})")
        if platform:
            failures.append("a run that draws nothing started a GUI platform")

        rc, platform = run(batch, work, ["--annotate", "png"], "drawn")
        annotated = os.path.join(work, "drawn", "disc.annotated.png")
        if rc != 0 or not os.path.exists(annotated) or os.path.getsize(annotated) == 0:
            failures.append(f"a run with --annotate wrote no annotated picture (exit {rc})")
        if not platform:
            failures.append("a run with --annotate drew without the GUI platform")

        # The annotated picture is the same whichever way the option is written.
        rc, _ = run(batch, work, ["--annotate=png"], "drawn2")
        annotated2 = os.path.join(work, "drawn2", "disc.annotated.png")
        if rc != 0 or not os.path.exists(annotated2) or open(annotated2, "rb").read() != open(annotated, "rb").read():
            failures.append(f"--annotate=png drew another picture than --annotate png (exit {rc})")
        # The study page draws annotated pictures for its thumbnails, without --annotate.
        rc, platform = run(batch, work, ["--report"], "study")
        thumbnail = os.path.join(work, "study", "disc.thumb.png")
        if rc != 0 or not os.path.exists(os.path.join(work, "study", "index.html")) or not os.path.exists(thumbnail):
            failures.append(f"a run with --report wrote no study page or thumbnail (exit {rc})")
        if not platform:
            failures.append("a run with --report drew without the GUI platform")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
