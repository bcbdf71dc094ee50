#!/usr/bin/python3
"""Prepares the text-line detector and line recognizer of the OCR model package for OpenCV 4.6's
ONNX importer, and writes them under names that say what they are for:

  text-detector.onnx           DB text-line detector, any input size (multiples of 32)
  line-recognizer-<W>.onnx     CTC line recognizer for input 1x3x48xW, one per width
  line-charset.txt             the recognizer's characters, one per line

Usage: prepare_models.py PACKAGE_DIR OUT_DIR WIDTH...

What the importer cannot take, and how it is rewritten (the arithmetic stays the same):
- Clip with its bounds as inputs (opset 11) becomes Clip with min/max attributes.
- Constant nodes become initializers.
- The detector's ConvTranspose -> Add(bias) -> BatchNormalization chains fold into one
  ConvTranspose with a bias: OpenCV fuses the chain itself, and its fused layer gives a wrong
  probability map once the network has run at another input size.
- The recognizer's input width is fixed, so every shape computation (Shape -> Cast -> Slice ->
  Concat -> Reshape) folds into constants and every Reshape gets an explicit target.
- A Mul or Add of a 3-D tensor (1, T, C) by a constant of shape (C) is run as a Scale layer that
  lines the constant up from axis 1; the constant is stored already broadcast to (1, T, C).
"""

import os
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper, shape_inference

DETECTOR = "ch_PP-OCRv4_det_infer.onnx"
RECOGNIZER = "ch_PP-OCRv4_rec_infer.onnx"
CHARSET = "ppocr_keys_v1.txt"
HEIGHT = 48


def constants_to_initializers(graph):
    kept = []
    for node in graph.node:
        if node.op_type == "Constant":
            tensor = numpy_helper.to_array(node.attribute[0].t)
            graph.initializer.append(numpy_helper.from_array(tensor, node.output[0]))
        else:
            kept.append(node)
    del graph.node[:]
    graph.node.extend(kept)


def initializer_values(graph):
    return {init.name: numpy_helper.to_array(init) for init in graph.initializer}


def clip_bounds_to_attributes(graph):
    values = initializer_values(graph)
    for node in graph.node:
        if node.op_type != "Clip" or len(node.input) == 1:
            continue
        bounds = [float(values[name]) if name else None for name in node.input[1:3]]
        del node.input[1:]
        for name, bound in zip(("min", "max"), bounds):
            if bound is not None:
                node.attribute.append(helper.make_attribute(name, bound))


def known_shapes(model):
    inferred = shape_inference.infer_shapes(model)
    shapes = {}
    for info in list(inferred.graph.value_info) + list(inferred.graph.input) + list(
            inferred.graph.output):
        dims = info.type.tensor_type.shape.dim
        if dims and all(d.HasField("dim_value") for d in dims):
            shapes[info.name] = [d.dim_value for d in dims]
    return shapes


def attribute(node, name, default=None):
    for a in node.attribute:
        if a.name == name:
            return helper.get_attribute_value(a)
    return default


def evaluate(node, inputs):
    """The output of `node` on constant inputs, or None for an op this folder does not run."""
    op = node.op_type
    if op == "Cast":
        return inputs[0].astype(onnx.mapping.TENSOR_TYPE_TO_NP_TYPE[attribute(node, "to")])
    if op == "Slice" and len(inputs) == 1:  # opset 9: bounds as attributes
        result = inputs[0]
        for axis, start, end in zip(attribute(node, "axes"), attribute(node, "starts"),
                                    attribute(node, "ends")):
            index = [slice(None)] * result.ndim
            index[axis] = slice(start, end)
            result = result[tuple(index)]
        return result
    if op == "Concat":
        return np.concatenate([np.atleast_1d(i) for i in inputs], axis=attribute(node, "axis"))
    if op == "Unsqueeze":
        result = inputs[0]
        for axis in sorted(attribute(node, "axes")):
            result = np.expand_dims(result, axis)
        return result
    if op == "Squeeze":
        return np.squeeze(inputs[0], axis=tuple(attribute(node, "axes")))
    if op == "Gather":
        return np.take(inputs[0], inputs[1], axis=attribute(node, "axis", 0))
    return None


def fold_constants(model):
    """Replaces every node whose value is known before the network runs by an initializer.
    True when something changed."""
    graph = model.graph
    shapes = known_shapes(model)
    values = initializer_values(graph)
    kept, changed = [], False
    for node in graph.node:
        result = None
        if node.op_type == "Shape" and node.input[0] in shapes:
            result = np.array(shapes[node.input[0]], dtype=np.int64)
        elif all(name in values for name in node.input):
            result = evaluate(node, [values[name] for name in node.input])
        if result is None:
            kept.append(node)
            continue
        values[node.output[0]] = result
        graph.initializer.append(numpy_helper.from_array(np.asarray(result), node.output[0]))
        changed = True
    del graph.node[:]
    graph.node.extend(kept)
    return changed


def explicit_reshape_targets(model):
    graph = model.graph
    shapes = known_shapes(model)
    for node in graph.node:
        if node.op_type == "Reshape" and node.output[0] in shapes:
            name = node.output[0] + ".target"
            graph.initializer.append(
                numpy_helper.from_array(np.array(shapes[node.output[0]], dtype=np.int64), name))
            node.input[1] = name


def broadcast_channel_constants(model):
    graph = model.graph
    shapes = known_shapes(model)
    initializers = {init.name: init for init in graph.initializer}
    count = 0
    for node in graph.node:
        if node.op_type not in ("Mul", "Add"):
            continue
        for data, constant in ((0, 1), (1, 0)):
            name, other = node.input[constant], node.input[data]
            if name not in initializers or other not in shapes or len(shapes[other]) != 3:
                continue
            value = numpy_helper.to_array(initializers[name])
            if value.size <= 1 or value.ndim == 3:
                continue
            full = np.ascontiguousarray(np.broadcast_to(value, shapes[other]))
            new_name = f"{name}.{node.output[0]}.broadcast"
            graph.initializer.append(numpy_helper.from_array(full, new_name))
            node.input[constant] = new_name
            count += 1
    return count


def drop_unused_initializers(graph):
    used = {name for node in graph.node for name in node.input}
    used.update(o.name for o in graph.output)
    kept = [init for init in graph.initializer if init.name in used]
    del graph.initializer[:]
    graph.initializer.extend(kept)


def fold_into_transposed_convolutions(graph):
    """ConvTranspose -> Add(bias) -> BatchNormalization becomes one ConvTranspose with a bias."""
    values = initializer_values(graph)
    consumers = {}
    for node in graph.node:
        for name in node.input:
            consumers.setdefault(name, []).append(node)

    def only_consumer(node, op_type):
        following = consumers.get(node.output[0], [])
        return following[0] if len(following) == 1 and following[0].op_type == op_type else None

    folded = []
    for node in graph.node:
        if node.op_type != "ConvTranspose" or len(node.input) != 2 or attribute(node, "group", 1) != 1:
            continue
        weights = values[node.input[1]].astype(np.float64)  # (in, out, kh, kw)
        bias = np.zeros(weights.shape[1])
        last = node
        add = only_consumer(last, "Add")
        if add and add.input[1] in values:
            bias += values[add.input[1]].reshape(-1)
            folded.append(add)
            last = add
        norm = only_consumer(last, "BatchNormalization")
        if norm:
            scale, shift, mean, var = (values[name].astype(np.float64) for name in norm.input[1:5])
            factor = scale / np.sqrt(var + attribute(norm, "epsilon", 1e-5))
            weights = weights * factor.reshape(1, -1, 1, 1)
            bias = (bias - mean) * factor + shift
            folded.append(norm)
            last = norm
        if last is node:
            continue
        name = last.output[0]
        graph.initializer.append(numpy_helper.from_array(weights.astype(np.float32), name + ".w"))
        graph.initializer.append(numpy_helper.from_array(bias.astype(np.float32), name + ".b"))
        node.input[1] = name + ".w"
        node.input.append(name + ".b")
        node.output[0] = name
    kept = [node for node in graph.node if not any(node is f for f in folded)]
    del graph.node[:]
    graph.node.extend(kept)


def prepare_detector(source, target):
    model = onnx.load(source)
    constants_to_initializers(model.graph)
    clip_bounds_to_attributes(model.graph)
    fold_into_transposed_convolutions(model.graph)
    drop_unused_initializers(model.graph)
    onnx.save(model, target)


def prepare_recognizer(source, target, width):
    model = onnx.load(source)
    dims = model.graph.input[0].type.tensor_type.shape.dim
    for dim, value in zip(dims, (1, 3, HEIGHT, width)):
        dim.Clear()
        dim.dim_value = value
    constants_to_initializers(model.graph)
    clip_bounds_to_attributes(model.graph)
    while fold_constants(model):
        pass
    explicit_reshape_targets(model)
    broadcast_channel_constants(model)
    drop_unused_initializers(model.graph)
    onnx.save(model, target)


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: prepare_models.py PACKAGE_DIR OUT_DIR WIDTH...")
    package, out = sys.argv[1], sys.argv[2]
    widths = [int(w) for w in sys.argv[3:]]
    for name in (DETECTOR, RECOGNIZER, CHARSET):
        if not os.path.isfile(os.path.join(package, name)):
            sys.exit(f"prepare_models: {name} is missing in {package}; run scripts/fetch-models.sh")
    os.makedirs(out, exist_ok=True)
    prepare_detector(os.path.join(package, DETECTOR), os.path.join(out, "text-detector.onnx"))
    for width in widths:
        prepare_recognizer(os.path.join(package, RECOGNIZER),
                           os.path.join(out, f"line-recognizer-{width}.onnx"), width)
    with open(os.path.join(package, CHARSET), encoding="utf-8") as source:
        characters = source.read().split("\n")
    with open(os.path.join(out, "line-charset.txt"), "w", encoding="utf-8") as target:
        target.write("\n".join(characters) + "\n")


if __name__ == "__main__":
    main()
