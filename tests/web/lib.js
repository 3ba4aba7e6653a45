// What the browser tests share: a static server for the page's folder, Chromium
// through puppeteer-core, the state of window.kenpo, the canvas's picture, PNG
// files and the comparison of two pictures.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const W = 640, H = 400;

// ------------------------------------------------------------------ server
const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.wasm': 'application/wasm', '.css': 'text/css', '.json': 'application/json', '.png': 'image/png',
    '.svg': 'image/svg+xml', '.ico': 'image/x-icon', '.txt': 'text/plain; charset=utf-8',
    '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream', '.bin': 'application/octet-stream',
};

// Serves the folders roots (one or a list: a name is looked for in each in turn)
// on 127.0.0.1 at a free port; resolves to { url, close, served, requests }
// (served: the files sent, relative to their folder; requests: every address
// asked for). options.cache: the Cache-Control header (default no-store);
// options.encodings: send FILE.br or FILE.gz where the browser takes it, as a
// server of precompressed files does. close() also ends the open connections:
// afterwards nothing answers at that address.
function serve(roots, options = {}) {
    roots = (Array.isArray(roots) ? roots : [roots]).map((r) => path.resolve(r));
    const served = new Set(), requests = [];
    const sockets = new Set();
    const server = http.createServer((req, res) => {
        requests.push(req.url);
        let name;
        try {
            name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        } catch (e) {
            res.writeHead(400).end();
            return;
        }
        if (name.endsWith('/')) name += 'index.html';
        const tryRoot = (i) => {
            if (i >= roots.length) {
                res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
                return;
            }
            const root = roots[i];
            const file = path.join(root, path.normalize(name));
            if (file !== root && !file.startsWith(root + path.sep)) {
                res.writeHead(403).end();
                return;
            }
            const accepts = String(req.headers['accept-encoding'] || '');
            const encoded = options.encodings ? [['br', '.br'], ['gzip', '.gz']].find(([e, ext]) =>
                new RegExp(`\\b${e}\\b`).test(accepts) && fs.existsSync(file + ext)) : null;
            fs.readFile(encoded ? file + encoded[1] : file, (err, data) => {
                if (err) {
                    tryRoot(i + 1);
                    return;
                }
                served.add(path.relative(root, file));
                const headers = {
                    'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                    'Content-Length': data.length, 'Cache-Control': options.cache || 'no-store',
                };
                if (encoded) {
                    headers['Content-Encoding'] = encoded[0];
                    headers.Vary = 'Accept-Encoding';
                }
                res.writeHead(200, headers);
                res.end(data);
            });
        };
        tryRoot(0);
    });
    server.on('connection', (s) => {
        sockets.add(s);
        s.on('close', () => sockets.delete(s));
    });
    const close = () => {
        server.close();
        for (const s of sockets) s.destroy();
    };
    return new Promise((resolve, reject) => {
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            resolve({ url: `http://127.0.0.1:${server.address().port}/`, close, served, requests });
        });
    });
}

// ----------------------------------------------------------------- browser
function chromiumPath() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
        } catch (e) { /* next */ }
    }
    throw new Error('no chromium on PATH (set CHROMIUM to the browser)');
}

// Headless Chromium with a profile of its own, removed by close().
async function launch(puppeteer) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kenpo-chromium-'));
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(), headless: true, userDataDir: profile, args, timeout: 120000,
        protocolTimeout: 120000,
    });
    const close = async () => {
        await browser.close().catch(() => {});
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { browser, close };
}

// A page that keeps what it says: console lines and uncaught errors.
// A page that keeps what it says: console lines, uncaught errors and the
// addresses it asks for (page.asked). device: a viewport for page.emulate (a
// phone's, with touch) instead of width x height.
async function openPage(browser, width, height, device = null) {
    const page = await browser.newPage();
    if (device) await page.emulate({ userAgent: await browser.userAgent(), viewport: device });
    else await page.setViewport({ width, height });
    page.consoleLines = [];
    page.errors = [];
    page.asked = [];
    page.on('console', (m) => page.consoleLines.push(m.text()));
    page.on('pageerror', (e) => page.errors.push(String(e)));
    page.on('request', (r) => page.asked.push(r.url()));
    return page;
}

// The addresses a page asked for that are not on the server's origin.
function elsewhere(page, server) {
    return page.asked.filter((u) => !u.startsWith(server.url) && !/^(data|blob|about):/.test(u));
}

function kenpo(page) {
    return page.evaluate(() => {
        const k = window.kenpo;
        return k ? { program: k.program, frame: k.frame, polls: k.polls, statuses: Array.from(k.statuses || []),
            printed: k.printed, offline: k.offline, examination: k.examination, longPresses: k.longPresses } : null;
    });
}

// The page's errors and its last console lines, for a message.
function said(page) {
    const errs = page.errors.length ? `; page errors: ${page.errors.join(' | ')}` : '';
    const last = page.consoleLines.slice(-10);
    return `${errs}${last.length ? `; the console's last lines: ${last.join(' | ')}` : ''}`;
}

// Waits for pred(kenpo state) to hold, checking every 50 ms; throws with what was
// waited for and the last state seen.
async function waitKenpo(page, pred, what, timeoutMs) {
    const end = Date.now() + timeoutMs;
    let k = null;
    for (;;) {
        k = await kenpo(page);
        if (k && pred(k)) return k;
        if (Date.now() > end) {
            throw new Error(`waited ${timeoutMs / 1000} s for ${what}; window.kenpo is ${JSON.stringify(k)}${said(page)}`);
        }
        await sleep(50);
    }
}

// Waits until the program waits on a screen: its polls go on while no new
// picture is drawn for quietMs.
async function waitIdle(page, what, timeoutMs, quietMs = 300) {
    const end = Date.now() + timeoutMs;
    let k0 = await kenpo(page), since = Date.now();
    for (;;) {
        await sleep(50);
        const k = await kenpo(page);
        if (!k || k.frame !== k0.frame || k.program !== k0.program) {
            k0 = k;
            since = Date.now();
        } else if (Date.now() - since >= quietMs && k.polls > k0.polls) {
            return k;
        }
        if (Date.now() > end) throw new Error(`waited ${timeoutMs / 1000} s for ${what} to wait on a screen; ` +
            `window.kenpo is ${JSON.stringify(k)}${said(page)}`);
    }
}

// The canvas's backing store, 640 x 400 RGBA, as drawn (not a screenshot).
async function canvasPixels(page) {
    const r = await page.evaluate(() => {
        const c = document.getElementById('screen');
        if (!c) return { error: 'no canvas#screen' };
        if (c.width !== 640 || c.height !== 400) return { error: `canvas is ${c.width} x ${c.height}` };
        const g = c.getContext('2d');
        if (g) {
            const d = g.getImageData(0, 0, 640, 400).data;
            let s = '';
            for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
            return { rgba: btoa(s) };
        }
        return { png: c.toDataURL('image/png') };
    });
    if (r.error) throw new Error(r.error);
    if (r.rgba) return Buffer.from(r.rgba, 'base64');
    const img = readPng(Buffer.from(r.png.split(',')[1], 'base64'));
    return img.rgba;
}

// --------------------------------------------------------------------- PNG
function crc32(buf) {
    let c, crc = 0xffffffff;
    for (let n = 0; n < buf.length; n++) {
        c = (crc ^ buf[n]) & 0xff;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crc = (crc >>> 8) ^ c;
    }
    return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const len = Buffer.alloc(4), crc = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    crc.writeUInt32BE(crc32(td));
    return Buffer.concat([len, td, crc]);
}

// RGBA pixels to a PNG file.
function writePng(file, rgba, w = W, h = H) {
    const raw = Buffer.alloc((w * 4 + 1) * h);
    for (let y = 0; y < h; y++) rgba.copy(raw, y * (w * 4 + 1) + 1, y * w * 4, (y + 1) * w * 4);
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(w, 0);
    ihdr.writeUInt32BE(h, 4);
    ihdr[8] = 8;
    ihdr[9] = 6;
    fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// A PNG of 8-bit RGB or RGBA, not interlaced, to { w, h, rgba }.
function readPng(buf) {
    if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let off = 8, w = 0, h = 0, type = 0;
    const idat = [];
    while (off < buf.length) {
        const len = buf.readUInt32BE(off), t = buf.toString('ascii', off + 4, off + 8);
        const d = buf.subarray(off + 8, off + 8 + len);
        if (t === 'IHDR') {
            w = d.readUInt32BE(0);
            h = d.readUInt32BE(4);
            type = d[9];
            if (d[8] !== 8 || (type !== 2 && type !== 6) || d[12] !== 0) throw new Error('PNG of an unread kind');
        } else if (t === 'IDAT') idat.push(d);
        off += 12 + len;
    }
    const bpp = type === 6 ? 4 : 3, stride = w * bpp;
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const px = Buffer.alloc(stride * h);
    for (let y = 0; y < h; y++) {
        const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const a = x >= bpp ? px[y * stride + x - bpp] : 0, b = y ? px[(y - 1) * stride + x] : 0;
            const c = x >= bpp && y ? px[(y - 1) * stride + x - bpp] : 0;
            let v = src[x];
            if (f === 1) v += a;
            else if (f === 2) v += b;
            else if (f === 3) v += (a + b) >> 1;
            else if (f === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            px[y * stride + x] = v & 0xff;
        }
    }
    const rgba = Buffer.alloc(w * h * 4);
    for (let i = 0; i < w * h; i++) {
        rgba[i * 4] = px[i * bpp];
        rgba[i * 4 + 1] = px[i * bpp + 1];
        rgba[i * 4 + 2] = px[i * bpp + 2];
        rgba[i * 4 + 3] = bpp === 4 ? px[i * bpp + 3] : 255;
    }
    return { w, h, rgba };
}

// The pixels that differ: { count, box: [x0, y0, x1, y1], first: [x, y] }.
function differ(a, b, w = W, h = H) {
    let count = 0, x0 = w, y0 = h, x1 = -1, y1 = -1, first = null;
    for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
            const i = (y * w + x) * 4;
            if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) {
                if (!first) first = [x, y];
                count++;
                x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
            }
        }
    }
    return { count, box: [x0, y0, x1, y1], first };
}

// Writes NAME-browser.png, NAME-headless.png and NAME-diff.png (the pixels that
// differ in red over the headless picture dimmed) into dir; returns the message.
// what names the picture wanted ("the headless snapshot").
function writeMismatch(dir, name, browser, headless, d, w = W, h = H, what = 'the headless snapshot') {
    fs.mkdirSync(dir, { recursive: true });
    writePng(path.join(dir, `${name}-browser.png`), browser, w, h);
    writePng(path.join(dir, `${name}-headless.png`), headless, w, h);
    const diff = Buffer.alloc(w * h * 4);
    for (let i = 0; i < w * h * 4; i += 4) {
        const same = browser[i] === headless[i] && browser[i + 1] === headless[i + 1] &&
            browser[i + 2] === headless[i + 2] && browser[i + 3] === headless[i + 3];
        diff[i] = same ? headless[i] >> 2 : 255;
        diff[i + 1] = same ? headless[i + 1] >> 2 : 0;
        diff[i + 2] = same ? headless[i + 2] >> 2 : 0;
        diff[i + 3] = 255;
    }
    writePng(path.join(dir, `${name}-diff.png`), diff, w, h);
    const [x, y] = d.first, i = (y * w + x) * 4;
    const rgb = (p) => `#${[p[i], p[i + 1], p[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
    return `${name}: ${d.count} pixels differ from ${what}, within x ${d.box[0]}..${d.box[2]}, ` +
        `y ${d.box[1]}..${d.box[3]}; the first at (${x}, ${y}): browser ${rgb(browser)}, wanted ${rgb(headless)}` +
        `${browser[i + 3] !== 255 ? ` alpha ${browser[i + 3]}` : ''}; see ${path.join(dir, name)}-{browser,headless,diff}.png`;
}

// What is wrong with where the page put its picture, its bar and its keys: []
// when the picture is as large as the rule gives it in the room the page says
// it fitted it into, a whole multiple drawn sharp when one fills 80 % of the
// room's limiting side, the largest size that fits otherwise, and the bar and
// keys in the viewport beside or below it without covering it.
async function layoutFaults(page, what) {
    const l = await page.evaluate(() => {
        const box = (id) => {
            const e = document.getElementById(id);
            if (!e || e.offsetParent === null) return null;
            const r = e.getBoundingClientRect();
            return { x: r.left, y: r.top, w: r.width, h: r.height };
        };
        const c = document.getElementById('screen');
        return { layout: window.kenpo.layout, canvas: box('screen'), bar: box('bar'), keys: box('keys'),
            vw: document.documentElement.clientWidth, vh: document.documentElement.clientHeight,
            rendering: getComputedStyle(c).imageRendering };
    });
    const f = [], L = l.layout, c = l.canvas;
    const eps = 0.01;
    if (!L || !c) return [`${what}: no layout (${JSON.stringify(l)})`];
    if (Math.abs(c.w / c.h - 1.6) > 0.01) f.push(`the canvas is ${c.w} x ${c.h}, not 16:10`);
    if (c.x < -eps || c.y < -eps || c.x + c.w > l.vw + eps || c.y + c.h > l.vh + eps)
        f.push(`the canvas ${JSON.stringify(c)} is not inside the viewport ${l.vw} x ${l.vh}`);
    const fitDevice = Math.min(L.room.w / 640, L.room.h / 400) * L.dpr;
    const n = Math.round(c.w * L.dpr / 640);
    if (L.whole) {
        if (Math.abs(c.w * L.dpr - 640 * n) > eps) f.push(`a whole multiple at ${c.w} CSS pixels is not one in device pixels`);
        if (!L.wholeOnly && n < 0.8 * fitDevice) f.push(`${n} times fills less than 80 % of the room ${JSON.stringify(L.room)}`);
        if (n > Math.max(1, fitDevice + eps)) f.push(`${n} times does not fit the room ${JSON.stringify(L.room)}`);
        if (l.rendering !== 'pixelated' && l.rendering !== 'crisp-edges') f.push(`a whole multiple drawn ${l.rendering}`);
    } else {
        if (Math.floor(fitDevice) >= 1 && Math.floor(fitDevice) >= 0.8 * fitDevice)
            f.push(`drawn smooth where ${Math.floor(fitDevice)} times fills 80 % of the room`);
        if (c.w < L.room.w - 1 && c.h < L.room.h - 1) f.push(`${c.w} x ${c.h} is not the largest size in ${JSON.stringify(L.room)}`);
        if (!(L.multiple >= 1) || L.multiple * 640 < c.w * L.dpr - 1)
            f.push(`the smooth picture is drawn from ${L.multiple} times, below the shown size`);
    }
    if (L.room.w > l.vw + eps || L.room.h > l.vh + eps) f.push(`the room ${JSON.stringify(L.room)} is larger than the viewport`);
    const overlap = (a, b) => a && b && a.x < b.x + b.w - eps && b.x < a.x + a.w - eps && a.y < b.y + b.h - eps && b.y < a.y + a.h - eps;
    for (const [name, b] of [['the bar', l.bar], ['the keys', l.keys]]) {
        if (!b) continue;
        if (overlap(b, c)) f.push(`${name} ${JSON.stringify(b)} covers the canvas ${JSON.stringify(c)}`);
        if (b.x < -eps || b.y < -eps || b.x + b.w > l.vw + eps || b.y + b.h > l.vh + eps)
            f.push(`${name} ${JSON.stringify(b)} is not inside the viewport ${l.vw} x ${l.vh}`);
    }
    return f.map((x) => `${what}: ${x}`);
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// Runs main, prints its error and sets the exit status.
function run(main) {
    main().then(() => process.exit(0), (e) => {
        console.error(`FAIL: ${e && e.message ? e.message : e}`);
        process.exit(1);
    });
}

module.exports = { W, H, serve, launch, openPage, elsewhere, layoutFaults, kenpo, waitKenpo, waitIdle, canvasPixels, readPng, writePng,
    differ, writeMismatch, said, sleep, run };
