// Draws a ZPL label as a PNG with zpl-renderer-js, a renderer of its own
// (a WebAssembly build), to check what the station sent a label printer.
// Usage: node render_zpl.js LABEL.zpl OUT.png WIDTH_MM HEIGHT_MM DOTS_PER_MM
const fs = require("fs");
const { ready } = require("zpl-renderer-js");

(async () => {
  const { api } = await ready;
  const [zplFile, out, widthMm, heightMm, dpmm] = process.argv.slice(2);
  const png = await api.zplToBase64Async(fs.readFileSync(zplFile, "utf8"), +widthMm, +heightMm, +dpmm);
  fs.writeFileSync(out, Buffer.from(png, "base64"));
  process.exit(0);
})().catch((error) => {
  console.error(String(error));
  process.exit(1);
});
