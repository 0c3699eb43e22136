// Renders ZPL labels to PNG with zpl-renderer-js (the test oracle).
//   node render_zpl.cjs IN.zpl OUT-PREFIX WIDTH_MM HEIGHT_MM DPMM
// writes OUT-PREFIX-0.png, OUT-PREFIX-1.png... one per label.
//   node render_zpl.cjs --serve
// answers one JSON line per request line {"zpl": base64, "w", "h", "dpmm"}
// with {"labels": [base64 PNG...]} or {"error": text}, so a test process
// starts the renderer once.
const fs = require("node:fs");
const readline = require("node:readline");
const { ready } = require("zpl-renderer-js");

async function render(zpl, widthMm, heightMm, dpmm) {
  const { api } = await ready;
  return api.zplToBase64MultipleAsync(zpl, Number(widthMm), Number(heightMm), Number(dpmm));
}

async function serve() {
  const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
  for await (const line of lines) {
    if (!line.trim()) continue;
    let answer;
    try {
      const q = JSON.parse(line);
      const zpl = Buffer.from(q.zpl, "base64").toString("utf8");
      answer = { labels: await render(zpl, q.w, q.h, q.dpmm) };
    } catch (e) {
      answer = { error: String(e) };
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
  }
}

(async () => {
  if (process.argv[2] === "--serve") {
    await serve();
    process.exit(0);
  }
  const [input, prefix, widthMm, heightMm, dpmm] = process.argv.slice(2);
  const labels = await render(fs.readFileSync(input, "utf8"), widthMm, heightMm, dpmm);
  labels.forEach((png, i) => fs.writeFileSync(`${prefix}-${i}.png`, Buffer.from(png, "base64")));
  process.exit(0);
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
