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

What runs slowly on the importer's CPU layers, and how it is rewritten (same arithmetic, other
rounding):
- A 5x5 depthwise convolution takes the generic path (about 20 times the time of a 3x3 one for
  2.8 times the arithmetic); it becomes the sum of four 3x3 depthwise convolutions over the
  quarters of its window, which take the fast path.
- The scale and shift by scalars after each convolution (Mul, Add) fold into its weights and
  bias; those before a convolution fold into its weights (and its bias when it has no padding).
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


def consumers_of(graph):
    """For each tensor name, the nodes that read it (None for a graph output)."""
    consumers = {}
    for node in graph.node:
        for name in node.input:
            consumers.setdefault(name, []).append(node)
    for output in graph.output:
        consumers.setdefault(output.name, []).append(None)
    return consumers


def only_consumer(consumers, node, op_type):
    """The one node that reads `node`'s output when it is of `op_type`, else None."""
    following = consumers.get(node.output[0], [])
    if len(following) == 1 and following[0] is not None and following[0].op_type == op_type:
        return following[0]
    return None


def scalar_operand(values, node, data):
    """The scalar constant that `node` combines with the tensor `data`, or None."""
    others = [name for name in node.input if name != data]
    if len(others) != 1 or others[0] not in values or values[others[0]].size != 1:
        return None
    return float(values[others[0]].reshape(-1)[0])


def add_initializer(graph, name, array):
    graph.initializer.append(numpy_helper.from_array(np.asarray(array, dtype=np.float32), name))
    return name


def remove_nodes(graph, removed):
    ids = {id(node) for node in removed}
    kept = [node for node in graph.node if id(node) not in ids]
    del graph.node[:]
    graph.node.extend(kept)


def convolution_weights(values, conv):
    weights = values[conv.input[1]].astype(np.float64)
    bias = (values[conv.input[2]].astype(np.float64) if len(conv.input) > 2 else
            np.zeros(weights.shape[0]))
    return weights, bias


def set_convolution_weights(graph, conv, name, weights, bias):
    del conv.input[1:]
    conv.input.extend([add_initializer(graph, name + ".w", weights),
                       add_initializer(graph, name + ".b", bias)])


def fold_scale_after_convolutions(graph):
    """Conv -> Mul(a) [-> Add(b)] by scalars becomes one Conv with weights * a, bias * a + b."""
    values, consumers = initializer_values(graph), consumers_of(graph)
    removed = []
    for conv in graph.node:
        if conv.op_type != "Conv" or conv.input[1] not in values:
            continue
        mul = only_consumer(consumers, conv, "Mul")
        scale = mul and scalar_operand(values, mul, conv.output[0])
        if scale is None:
            continue
        add = only_consumer(consumers, mul, "Add")
        shift = add and scalar_operand(values, add, mul.output[0])
        weights, bias = convolution_weights(values, conv)
        last = mul if shift is None else add
        set_convolution_weights(graph, conv, last.output[0], weights * scale,
                                bias * scale + (shift or 0.0))
        conv.output[0] = last.output[0]
        removed += [mul] if last is mul else [mul, add]
    remove_nodes(graph, removed)


def fold_scale_before_convolutions(graph):
    """Mul(c) -> Add(d) by scalars before a Conv: c goes into the Conv's weights, and d into its
    bias when the Conv has no padding (its padded border would read d where it read 0); a padded
    Conv keeps an Add(d / c) in front."""
    values, consumers = initializer_values(graph), consumers_of(graph)
    removed = []
    for mul in graph.node:
        data = next((name for name in mul.input if name not in values), None)
        scale = scalar_operand(values, mul, data) if mul.op_type == "Mul" and data else None
        if not scale:
            continue
        add = only_consumer(consumers, mul, "Add")
        shift = add and scalar_operand(values, add, mul.output[0])
        conv = add and only_consumer(consumers, add, "Conv")
        if shift is None or not conv or conv.input[0] != add.output[0] or conv.input[1] not in values:
            continue
        weights, bias = convolution_weights(values, conv)
        if any(attribute(conv, "pads", [0])):
            mul.op_type = "Add"
            mul.input[:] = [data, add_initializer(graph, add.output[0] + ".shift",
                                                  np.array(shift / scale))]
            conv.input[0] = mul.output[0]
            removed.append(add)
        else:
            bias = bias + shift * weights.sum(axis=(1, 2, 3))
            conv.input[0] = data
            removed += [mul, add]
        set_convolution_weights(graph, conv, conv.output[0] + ".scaled", weights * scale, bias)
    remove_nodes(graph, removed)


def split_depthwise_5x5(graph):
    """A 5x5 depthwise Conv (padding 2) becomes the Sum of four 3x3 depthwise Convs: kernel rows
    0-2 and 3-4 by columns 0-2 and 3-4, each quarter placed at offset 0 or 2 of the 5x5 window,
    its padding shifted with it."""
    values = initializer_values(graph)
    nodes = []
    for conv in graph.node:
        weights = values.get(conv.input[1]) if conv.op_type == "Conv" else None
        if (weights is None or attribute(conv, "kernel_shape") != [5, 5] or weights.shape[1] != 1
                or attribute(conv, "group", 1) != weights.shape[0]
                or attribute(conv, "pads") != [2, 2, 2, 2]
                or attribute(conv, "dilations", [1, 1]) != [1, 1]):
            nodes.append(conv)
            continue
        quarters = []
        for top in (0, 2):
            for left in (0, 2):
                kernel = np.zeros((weights.shape[0], 1, 3, 3), np.float32)
                rows = slice(0, 3) if top == 0 else slice(3, 5)
                columns = slice(0, 3) if left == 0 else slice(3, 5)
                kernel[:, :, rows.start - top:rows.stop - top,
                       columns.start - left:columns.stop - left] = weights[:, :, rows, columns]
                name = f"{conv.output[0]}.quarter{top}{left}"
                inputs = [conv.input[0], add_initializer(graph, name + ".w", kernel)]
                if top == 0 and left == 0 and len(conv.input) > 2:
                    inputs.append(conv.input[2])
                nodes.append(helper.make_node(
                    "Conv", inputs, [name], group=weights.shape[0], kernel_shape=[3, 3],
                    pads=[2 - top, 2 - left, top, left],
                    strides=attribute(conv, "strides", [1, 1])))
                quarters.append(name)
        nodes.append(helper.make_node("Sum", quarters, [conv.output[0]]))
    del graph.node[:]
    graph.node.extend(nodes)


def speed_up(graph):
    fold_scale_after_convolutions(graph)
    fold_scale_before_convolutions(graph)
    split_depthwise_5x5(graph)


def drop_unused_initializers(graph):
    used = {name for node in graph.node for name in node.input}
    used.update(o.name for o in graph.output)
    kept = [init for init in graph.initializer if init.name in used]
    del graph.initializer[:]
    graph.initializer.extend(kept)


def fold_into_transposed_convolutions(graph):
    """ConvTranspose -> Add(bias) -> BatchNormalization becomes one ConvTranspose with a bias."""
    values, consumers = initializer_values(graph), consumers_of(graph)
    folded = []
    for node in graph.node:
        if node.op_type != "ConvTranspose" or len(node.input) != 2 or attribute(node, "group", 1) != 1:
            continue
        weights = values[node.input[1]].astype(np.float64)  # (in, out, kh, kw)
        bias = np.zeros(weights.shape[1])
        last = node
        add = only_consumer(consumers, last, "Add")
        if add and add.input[1] in values:
            bias += values[add.input[1]].reshape(-1)
            folded.append(add)
            last = add
        norm = only_consumer(consumers, last, "BatchNormalization")
        if norm:
            scale, shift, mean, var = (values[name].astype(np.float64) for name in norm.input[1:5])
            factor = scale / np.sqrt(var + attribute(norm, "epsilon", 1e-5))
            weights = weights * factor.reshape(1, -1, 1, 1)
            bias = (bias - mean) * factor + shift
            folded.append(norm)
            last = norm
        if last is node:
            continue
        set_convolution_weights(graph, node, last.output[0], weights, bias)
        node.output[0] = last.output[0]
    remove_nodes(graph, folded)


def prepare_detector(source, target):
    model = onnx.load(source)
    constants_to_initializers(model.graph)
    clip_bounds_to_attributes(model.graph)
    fold_into_transposed_convolutions(model.graph)
    speed_up(model.graph)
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
    speed_up(model.graph)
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
