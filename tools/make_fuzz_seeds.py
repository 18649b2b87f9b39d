#!/usr/bin/env python3
"""Writes a seed corpus for the MGNN1 reader fuzzer (fuzz_model_load).

Usage: tools/make_fuzz_seeds.py <corpus-dir> [model-file]

The corpus holds the real model file (resources/mgnn.bin by default), truncations of it
(every length of its first 64 bytes, a stride through the middle, every length of its
last 32 bytes), and a few small hand-built images that load. Only the standard library
is needed.
"""

import os
import struct
import sys


def tensor_float(dims, values):
    return (struct.pack("<BI", 0, len(dims)) + struct.pack("<%dq" % len(dims), *dims)
            + struct.pack("<I", len(values)) + struct.pack("<%df" % len(values), *values))


def tensor_int(code, dims, values):
    return (struct.pack("<BI", code, len(dims)) + struct.pack("<%dq" % len(dims), *dims)
            + struct.pack("<I", len(values)) + struct.pack("<%dq" % len(values), *values))


EMPTY = b"\xff"


def op(code, inputs, output, attrs=()):
    out = struct.pack("<BB", code, len(inputs)) + struct.pack("<%di" % len(inputs), *inputs)
    out += struct.pack("<iB", output, len(attrs))
    for key, values in attrs:
        out += struct.pack("<BB", key, len(values)) + struct.pack("<%dq" % len(values), *values)
    return out


def image(tensors, ops, outputs, input_slot, trailing=b""):
    return (b"MGNN1" + struct.pack("<I", len(tensors)) + b"".join(tensors)
            + struct.pack("<I", len(ops)) + b"".join(ops)
            + struct.pack("<3ii", *outputs, input_slot) + trailing)


def small_images():
    yield "one-empty-slot", image([EMPTY], [], (0, 0, 0), 0)
    yield "scalars", image([tensor_float([], [1.5]), tensor_int(1, [], [-7]), EMPTY], [], (0, 1, 2), 2)
    yield "no-elements", image([tensor_float([0], []), tensor_int(1, [2, 0, 3], []), EMPTY], [], (0, 0, 0), 2)
    yield "add-and-unknown-op", image(
        [tensor_float([2], [1.5, -2.0]), EMPTY, tensor_int(1, [], [7]), EMPTY,
         tensor_int(2, [3], [0, 1, 1]), EMPTY],
        [op(9, [1, 0], 3, [(10, [1]), (6, [])]),
         op(255, [3, -1], 5, [(4, [1, 2, 3, 4]), (4, [9])])],
        (5, 3, 5), 1)
    yield "every-attribute-key", image(
        [tensor_float([1, 1, 3], [0.25, 0.5, 0.25]), EMPTY, EMPTY],
        [op(3, [1, 0, -1], 2, [(k, [k, -k]) for k in range(12)])],
        (2, 2, 2), 1)
    yield "trailing-bytes", image([EMPTY, EMPTY], [op(7, [0], 1)], (1, 1, 1), 0, b"\x00\xab" * 8)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    corpus = argv[1]
    model_path = argv[2] if len(argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "mgnn.bin")
    with open(model_path, "rb") as f:
        model = f.read()

    os.makedirs(corpus, exist_ok=True)

    def write(name, data):
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)

    lengths = set(range(0, min(64, len(model))))
    lengths.update(range(64, len(model), 4099))
    lengths.update(range(max(0, len(model) - 32), len(model) + 1))
    for n in sorted(lengths):
        write("mgnn-%06d" % n, model[:n])

    count = len(lengths)
    for name, data in small_images():
        write("small-" + name, data)
        count += 1

    print("wrote %d seeds to %s" % (count, corpus))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
