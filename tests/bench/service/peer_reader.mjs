// The peer of the recognition benchmark: the same model files run by an independent pipeline on
// ONNX Runtime (npm @gutenye/ocr-node on onnxruntime-node, 2 intra-op threads). Reads picture
// paths from stdin, one a line, and writes for each one line of JSON: {"lines": [...], "ms": N}.
// Usage: node peer_reader.mjs PEER_PREFIX MODEL_ASSETS_DIR
import path from 'node:path'
import readline from 'node:readline'
import { pathToFileURL } from 'node:url'

const [prefix, assets] = process.argv.slice(2)
const entry = path.join(prefix, 'node_modules/@gutenye/ocr-node/build/index.js')
const { default: Ocr } = await import(pathToFileURL(entry).href)
const onnxOptions = { intraOpNumThreads: 2, interOpNumThreads: 1 }
const ocr = await Ocr.create({
  models: {
    detectionPath: path.join(assets, 'ch_PP-OCRv4_det_infer.onnx'),
    recognitionPath: path.join(assets, 'ch_PP-OCRv4_rec_infer.onnx'),
    dictionaryPath: path.join(assets, 'ppocr_keys_v1.txt'),
  },
  onnxOptions,
})
process.stdout.write('ready\n')
for await (const file of readline.createInterface({ input: process.stdin })) {
  const start = performance.now()
  let lines = []
  try {
    lines = (await ocr.detect(file, { onnxOptions })).map((line) => line.text)
  } catch (error) {
    process.stderr.write(`peer: ${file}: ${error}\n`)
  }
  process.stdout.write(JSON.stringify({ lines, ms: performance.now() - start }) + '\n')
}
process.exit(0)
