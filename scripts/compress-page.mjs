// Writes FILE.gz (gzip -9) and FILE.br (brotli, quality 11) beside each FILE given, for a server
// to send as they are (scripts/serve-web.py; README's browser section says what a host does).
// Node's own zlib does both, so the build needs neither the network nor another package; its gzip
// header carries no time or name, so the same file always gives the same bytes.
//   node scripts/compress-page.mjs FILE...
import fs from 'node:fs';
import zlib from 'node:zlib';

for (const file of process.argv.slice(2)) {
  const plain = fs.readFileSync(file);
  const outputs = {
    '.gz': zlib.gzipSync(plain, { level: 9 }),
    '.br': zlib.brotliCompressSync(plain, { params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: plain.length } }),
  };
  for (const [suffix, bytes] of Object.entries(outputs)) {
    // Never a half-written file where a server could find it.
    const tmp = `${file}${suffix}.tmp`;
    fs.writeFileSync(tmp, bytes);
    fs.renameSync(tmp, file + suffix);
  }
}
