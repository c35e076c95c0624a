// Makes the page one self-contained file: the HTML the linker wrote, with
// its script put inline and the wasm inside as a JavaScript string, one
// character a byte, handed to the glue as Module.wasmBinary.
//
//   node one_file.js PAGE.html OUT.html
//
// PAGE.html names its script (PAGE.js) and the script its wasm (PAGE.wasm),
// both beside it. A base64 data URL, the linker's own way to one file,
// spreads every byte over bit boundaries, and gzip finds little to repeat
// in it: this wasm is 57 KB gzip on its own, 75 KB as base64 and 62 KB as
// this string. The string is ASCII whatever the page's encoding: printable
// characters and most controls as themselves, everything else escaped.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

// The script that hands the wasm to the glue, around the string.
const kWasmHead =
  '<script>\n' +
  'var Module = { wasmBinary: (function (s) {\n' +
  '  var bytes = new Uint8Array(s.length);\n' +
  '  for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);\n' +
  '  return bytes;\n' +
  '})(';
const kWasmTail = ') };\n</script>\n';

// A JavaScript string literal whose character codes are the bytes. NUL is
// escaped because the HTML parser turns it into U+FFFD, CR because it
// turns CR LF into LF, '<' so that no end tag or comment can form, and the
// bytes above 0x7E so that the file is ASCII.
function byteString(bytes) {
  const parts = [];
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    if (b === 0x00) {
      // "\0" before a digit would read as an octal escape.
      const next = i + 1 < bytes.length ? bytes[i + 1] : 0;
      parts.push(next >= 0x30 && next <= 0x39 ? '\\x00' : '\\0');
    } else if (b === 0x0a) {
      parts.push('\\n');
    } else if (b === 0x0d) {
      parts.push('\\r');
    } else if (b === 0x22) {
      parts.push('\\"');
    } else if (b === 0x5c) {
      parts.push('\\\\');
    } else if (b === 0x3c || b > 0x7e) {
      parts.push('\\x' + b.toString(16).padStart(2, '0'));
    } else {
      parts.push(String.fromCharCode(b));
    }
  }
  return '"' + parts.join('') + '"';
}

// The wasm inside a page this script wrote (for the benchmark's figures).
function wasmOfPage(html) {
  const start = html.indexOf(kWasmHead);
  const end = start < 0 ? -1 : html.indexOf(kWasmTail, start);
  if (end < 0) throw new Error('no wasm inside the page');
  const text = vm.runInNewContext(html.slice(start + kWasmHead.length, end));
  return Buffer.from(text, 'latin1');
}

function writeOneFile(pageFile, outFile) {
  const html = fs.readFileSync(pageFile, 'latin1');
  // The one script element the linker put where the shell says {{{ SCRIPT }}}.
  const tag = /<script[^>]*\bsrc="([^"]+\.js)"[^>]*><\/script>/;
  const found = html.match(tag);
  if (!found || html.match(new RegExp(tag.source, 'g')).length !== 1) {
    throw new Error(`${pageFile}: expected exactly one <script src="….js"> element`);
  }
  const script = fs.readFileSync(path.join(path.dirname(pageFile), found[1]), 'latin1');
  const wasmName = found[1].replace(/\.js$/, '.wasm');
  const wasm = fs.readFileSync(path.join(path.dirname(pageFile), wasmName));
  if (!script.includes(wasmName)) throw new Error(`${found[1]} does not load ${wasmName}`);
  // Inline, a script ends at the first "</script"; "<!--" changes how the
  // HTML parser reads the rest of it.
  if (/<\/script|<!--/i.test(script)) {
    throw new Error(`${found[1]} holds "</script" or "<!--" and cannot be put inline`);
  }
  const inline = kWasmHead + byteString(wasm) + kWasmTail + '<script>\n' + script + '\n</script>';
  fs.writeFileSync(outFile, html.replace(tag, () => inline), 'latin1');
}

module.exports = { wasmOfPage };

if (require.main === module) {
  if (process.argv.length !== 4) {
    console.error('usage: node one_file.js PAGE.html OUT.html');
    process.exit(2);
  }
  try {
    writeOneFile(process.argv[2], process.argv[3]);
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
