#!/usr/bin/python3
"""Converts the Basic Pitch ONNX network into the engine's MGNN1 model file.

The graph is written operation for operation, in the ONNX node order (which is
topological, so it is also the engine's execution order):

  slots 0 .. I-1      the initialisers, in the order the graph lists them
  slot  I             the audio input
  slots I+1 ..        the output of each node, one per node, in node order

Usage: /usr/bin/python3 tools/onnx_to_mgnn.py <model.onnx> <out.bin>

Needs the `onnx` Python package (Debian: python3-onnx). The output depends only
on the ONNX file, so regenerating gives the same bytes.
"""

import struct
import sys

import numpy as np
import onnx
from onnx import numpy_helper

MAGIC = b"MGNN1"
EMPTY_SLOT = 0xFF

OP_CODES = {
    "Reshape": 0, "Unsqueeze": 1, "Transpose": 2, "Conv": 3, "Pad": 4,
    "Concat": 5, "Slice": 6, "Neg": 7, "Mul": 8, "Add": 9, "Sub": 10,
    "Div": 11, "Cast": 12, "Relu": 13, "Sigmoid": 14, "Sqrt": 15, "Log": 16,
    "ReduceSum": 17, "ReduceMin": 18, "ReduceMax": 19, "Shape": 20,
    "Equal": 21, "Where": 22,
}

ATTR_KEYS = {
    "perm": 0, "strides": 1, "dilations": 2, "kernel_shape": 3, "pads": 4,
    "group": 5, "axes": 6, "keepdims": 7, "to": 8, "axis": 9, "mode": 10,
    "noop_with_empty_axes": 11,
}

# ONNX element type -> MGNN1 type byte (0 float32, 1 int64, 2 bool).
# int32 constants are widened to int64: the engine has one integer storage.
DATA_TYPES = {
    onnx.TensorProto.FLOAT: 0,
    onnx.TensorProto.INT64: 1,
    onnx.TensorProto.INT32: 1,
    onnx.TensorProto.BOOL: 2,
}


class ConversionError(Exception):
    pass


def tensor_record(init):
    if init.data_type not in DATA_TYPES:
        raise ConversionError("initialiser %s has unsupported element type %d"
                              % (init.name, init.data_type))
    code = DATA_TYPES[init.data_type]
    array = numpy_helper.to_array(init)
    dims = list(array.shape)
    out = bytearray()
    out += struct.pack("<BI", code, len(dims))
    out += struct.pack("<%dq" % len(dims), *dims)
    flat = array.reshape(-1)
    out += struct.pack("<I", flat.size)
    if code == 0:
        out += flat.astype("<f4").tobytes()
    else:
        out += flat.astype("<i8").tobytes()
    return bytes(out)


def attribute_values(node, attr):
    if attr.name == "mode":
        return [1 if attr.s == b"reflect" else 0]
    if attr.type == onnx.AttributeProto.INT:
        return [attr.i]
    if attr.type == onnx.AttributeProto.INTS:
        return list(attr.ints)
    raise ConversionError("node %s: attribute %s has unsupported type %d"
                          % (node.name, attr.name, attr.type))


def op_record(node, slot_of):
    if node.op_type not in OP_CODES:
        raise ConversionError("unsupported operator %s" % node.op_type)
    if len(node.output) != 1:
        raise ConversionError("node %s has %d outputs" % (node.name, len(node.output)))
    inputs = [slot_of[name] if name else -1 for name in node.input]
    out = bytearray()
    out += struct.pack("<BB", OP_CODES[node.op_type], len(inputs))
    out += struct.pack("<%di" % len(inputs), *inputs)
    out += struct.pack("<i", slot_of[node.output[0]])
    attrs = []
    for attr in node.attribute:
        if attr.name not in ATTR_KEYS:
            raise ConversionError("node %s: unknown attribute %s" % (node.name, attr.name))
        attrs.append((ATTR_KEYS[attr.name], attribute_values(node, attr)))
    out += struct.pack("<B", len(attrs))
    for key, values in attrs:
        if len(values) > 255:
            raise ConversionError("node %s: too many attribute values" % node.name)
        out += struct.pack("<BB", key, len(values))
        out += struct.pack("<%dq" % len(values), *values)
    return bytes(out)


def ancestors(name, producer):
    """Every tensor name that `name` is computed from, itself included."""
    seen = set()
    stack = [name]
    while stack:
        current = stack.pop()
        if current in seen:
            continue
        seen.add(current)
        node = producer.get(current)
        if node is not None:
            stack.extend(i for i in node.input if i)
    return seen


def core_tensor(name, producer):
    """The tensor an output is a reshape of (the head's activation itself)."""
    node = producer.get(name)
    while node is not None and node.op_type == "Reshape":
        name = node.input[0]
        node = producer.get(name)
    return name


def order_outputs(graph, producer):
    """Returns the graph outputs as [note, onset, contour].

    The heads feed each other: the note head runs on the contour activation and
    the onset head's last convolution takes the note activation as an extra
    channel. So the contour depends on no other output, the note on one, the
    onset on two.
    """
    names = [o.name for o in graph.output]
    if len(names) != 3:
        raise ConversionError("expected 3 graph outputs, found %d" % len(names))
    cores = {n: core_tensor(n, producer) for n in names}
    depends = {}
    for n in names:
        up = ancestors(n, producer)
        depends[n] = sum(1 for other in names if other != n and cores[other] in up)
    by_count = {depends[n]: n for n in names}
    if sorted(depends.values()) != [0, 1, 2]:
        raise ConversionError("cannot tell the note, onset and contour outputs apart")
    contour, note, onset = by_count[0], by_count[1], by_count[2]

    widths = {o.name: o.type.tensor_type.shape.dim[-1].dim_value for o in graph.output}
    if (widths[note], widths[onset], widths[contour]) != (88, 88, 264):
        raise ConversionError("unexpected output widths %r" % widths)
    return [note, onset, contour]


def convert(model):
    graph = model.graph
    if len(graph.input) != 1:
        raise ConversionError("expected one graph input, found %d" % len(graph.input))

    slot_of = {}
    records = []
    for init in graph.initializer:
        slot_of[init.name] = len(records)
        records.append(tensor_record(init))
    input_slot = len(records)
    slot_of[graph.input[0].name] = input_slot
    records.append(bytes([EMPTY_SLOT]))
    for node in graph.node:
        name = node.output[0]
        if name in slot_of:
            raise ConversionError("tensor %s is produced twice" % name)
        slot_of[name] = len(records)
        records.append(bytes([EMPTY_SLOT]))

    producer = {node.output[0]: node for node in graph.node}
    outputs = [slot_of[n] for n in order_outputs(graph, producer)]

    out = bytearray(MAGIC)
    out += struct.pack("<I", len(records))
    for record in records:
        out += record
    out += struct.pack("<I", len(graph.node))
    for node in graph.node:
        out += op_record(node, slot_of)
    out += struct.pack("<3i", *outputs)
    out += struct.pack("<i", input_slot)
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: %s <model.onnx> <out.bin>\n" % argv[0])
        return 2
    try:
        data = convert(onnx.load(argv[1]))
    except ConversionError as e:
        sys.stderr.write("onnx_to_mgnn: %s\n" % e)
        return 1
    with open(argv[2], "wb") as f:
        f.write(data)
    print("wrote %s: %d bytes" % (argv[2], len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
