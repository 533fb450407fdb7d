// The page of `vorlane serve`: the operations from the server's member
// descriptions, one control per parameter, a chain of steps, a preview
// rendered by the component, and the same settings as commands.
//
// Every address is relative, so every request carries the key in the page's
// own path.  The page asks for nothing outside the server.
"use strict";

const state = {
  members: [],
  pictures: [],
  fonts: [],
  source: "",
  current: null,    // {member, values}: the operation being edited
  editing: -1,      // the chain step the current operation came from, or -1
  chain: [],        // [{member, values}]
  font: { face: "DejaVu Sans", size: 24, bold: false, italic: false },
  overlayScale: 0.5,
  rendering: false,
  dirty: false,
  playing: false,
};

const $ = (id) => document.getElementById(id);
const FAMILY_TITLES = { Adjust: "Colour adjustments", Effect: "Effects", Transform: "Transforms", Draw: "Drawing" };

function setStatus(text, error) {
  $("status").textContent = text;
  $("status").classList.toggle("error", !!error);
}

async function request(path, options) {
  const response = await fetch(path, options);
  if (!response.ok) throw new Error((await response.text()).trim() || response.statusText);
  return response;
}

// ---------------------------------------------------------------------------
// Values and the operation's words, as `vorlane apply` reads them.

function picture() {
  return state.pictures.find((p) => p.id === state.source) || state.pictures[0];
}

function extentOf(param) {
  const p = picture();
  if (!p || !param.extent) return 1;
  if (param.extent === "width") return p.width;
  if (param.extent === "height") return p.height;
  return Math.min(p.width, p.height);
}

function isInteger(param) {
  return param.type === "long";
}

function rangeOf(param) {
  const e = extentOf(param);
  let low = param.low * e, high = param.high * e;
  if (isInteger(param)) { low = Math.ceil(low); high = Math.floor(high); }
  return [low, high];
}

// Whether the video plugins, which take a number as 0..1 over its range
// (low + v * (high - low)), can give exactly `x`: then the ffmpeg line
// reproduces it.  The same search as the server's, in the same double
// arithmetic.
function nextAfter(x, toward) {
  if (x === toward) return x;
  if (x === 0) return toward > 0 ? Number.MIN_VALUE : -Number.MIN_VALUE;
  const buffer = new DataView(new ArrayBuffer(8));
  buffer.setFloat64(0, x);
  const bits = buffer.getBigInt64(0);
  buffer.setBigInt64(0, (x < toward) === (x > 0) ? bits + 1n : bits - 1n);
  return buffer.getFloat64(0);
}

function pluginReaches(x, low, high) {
  const span = high - low;
  if (!(span > 0)) return true;
  let down = (x - low) / span, up = down;
  for (let step = 0; step <= 8; ++step) {
    for (const v of [down, up]) if (v >= 0 && v <= 1 && low + v * span === x) return true;
    down = nextAfter(down, -1);
    up = nextAfter(up, 2);
  }
  return false;
}

// A slider's value, moved to the nearest step the plugins reach exactly.
function reachableStep(x, param, step) {
  const [low, high] = rangeOf(param);
  if (isInteger(param) || param.role === "completeness") return x;
  for (let k = 0; k <= 8; ++k)
    for (const candidate of [x + k * step, x - k * step]) {
      const v = Number(candidate.toPrecision(12));
      if (v >= low && v <= high && pluginReaches(v, low, high)) return v;
    }
  return x;
}

function hexColor(bgr) {
  const r = bgr & 255, g = (bgr >> 8) & 255, b = (bgr >> 16) & 255;
  return "#" + [r, g, b].map((v) => v.toString(16).padStart(2, "0")).join("");
}

function bgrOf(hex) {
  const v = parseInt(hex.slice(1), 16);
  return ((v & 255) << 16) | (v & 0xff00) | (v >> 16);
}

// The value a control starts at, from the member table: numbers measured in
// the picture's extent are multiples of it.
function startValue(param) {
  switch (param.role) {
    case "flag": return param.default === 1;
    case "text": return param.defaultText || "";
    case "font": case "picture": return null;
    case "code": return param.default !== undefined ? param.default : param.codes[0].first;
    case "color": case "color key": return param.default !== undefined ? param.default : 0;
    default: {
      const [low, high] = rangeOf(param);
      let v = param.default !== undefined ? param.default * extentOf(param) : (low + high) / 2;
      if (isInteger(param)) v = Math.round(v);
      v = Math.min(high, Math.max(low, v));
      return isInteger(param) || param.role === "completeness" ? v
        : reachableStep(v, param, niceStep((high - low) / 500));
    }
  }
}

// 1, 2 or 5 times a power of ten, at least `x`.
function niceStep(x) {
  const ten = Math.pow(10, Math.floor(Math.log10(x)));
  for (const m of [1, 2, 5, 10]) if (m * ten >= x) return Number((m * ten).toPrecision(6));
  return x;
}

function quoted(text) {
  return "'" + text.replace(/\\/g, "\\\\").replace(/'/g, "\\'").replace(/\n/g, "\\n").replace(/\t/g, "\\t") + "'";
}

function word(param, value) {
  switch (param.role) {
    case "flag": return value ? "true" : "false";
    case "text": return quoted(value);
    case "font": return "font";
    case "picture": return "image";
    case "code": return String(value);
    case "color": case "color key":
      return value < 0 ? "-1" : "0x" + value.toString(16).toUpperCase().padStart(6, "0");
    default: return isInteger(param) ? String(Math.round(value)) : String(value);
  }
}

function operationText(step) {
  return [step.member.name].concat(step.member.params.map((p, i) => word(p, step.values[i]))).join(" ");
}

function steps() {
  const list = state.chain.slice();
  if (state.current && state.editing < 0) list.push(state.current);
  else if (state.current) list[state.editing] = state.current;
  return list;
}

function usesRole(role) {
  return steps().some((s) => s.member.params.some((p) => p.role === role));
}

function fontSpec() {
  const f = state.font;
  return [f.face, f.size].concat(f.bold ? ["bold"] : [], f.italic ? ["italic"] : []).join(" ");
}

function overlaySpec() {
  const p = picture();
  const w = Math.max(2, Math.round(p.width * state.overlayScale));
  const h = Math.max(2, Math.round(p.height * state.overlayScale));
  return "testcard:" + w + "x" + h;
}

function query(extra) {
  const q = new URLSearchParams({ source: state.source });
  if (usesRole("font")) q.set("font", fontSpec());
  if (usesRole("picture")) q.set("overlay", overlaySpec());
  for (const [k, v] of Object.entries(extra || {})) q.set(k, v);
  return q.toString();
}

function chainBody() {
  return steps().map(operationText).join("\n");
}

// ---------------------------------------------------------------------------
// The preview.

function drawRgba(canvas, response, buffer) {
  const w = Number(response.headers.get("X-Width")), h = Number(response.headers.get("X-Height"));
  canvas.width = w;
  canvas.height = h;
  canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(buffer), w, h), 0, 0);
}

async function loadBefore() {
  const response = await request("picture?" + new URLSearchParams({ source: state.source, format: "rgba" }));
  drawRgba($("before"), response, await response.arrayBuffer());
  const p = picture();
  $("size").textContent = p.width + " × " + p.height +
    (p.previewWidth !== p.width ? " (preview " + p.previewWidth + " × " + p.previewHeight + ")" : "");
}

// One render at a time; a change while one runs asks for one more.
async function render() {
  if (state.rendering) { state.dirty = true; return; }
  state.rendering = true;
  state.dirty = false;
  const started = performance.now();
  try {
    const body = chainBody();
    const response = await request("render?" + query({ format: "rgba" }), { method: "POST", body });
    drawRgba($("after"), response, await response.arrayBuffer());
    setStatus("preview in " + Math.round(performance.now() - started) + " ms");
    $("after").dataset.operations = body;
    showCommands();
  } catch (e) {
    setStatus(e.message, true);
  } finally {
    state.rendering = false;
    if (state.dirty) render();
  }
}

let commandsTimer = 0;
function showCommands() {
  clearTimeout(commandsTimer);
  commandsTimer = setTimeout(async () => {
    try {
      const response = await request("commands?" + query(), { method: "POST", body: chainBody() });
      const c = await response.json();
      $("apply").textContent = c.apply;
      $("python").textContent = c.python;
      $("ffmpeg").textContent = c.ffmpeg || "";
      if (!c.ffmpeg) {
        const note = document.createElement("span");
        note.className = "note";
        note.textContent = "No ffmpeg line: " + c.ffmpegNote + ".";
        $("ffmpeg").appendChild(note);
      }
    } catch (e) {
      setStatus(e.message, true);
    }
  }, 60);
}

function updateSplit() {
  const at = Number($("split").value);
  $("after").style.clipPath = "inset(0 0 0 " + at + "%)";
  $("divider").style.display = at > 0 && at < 100 ? "block" : "none";
  $("divider").style.left = at + "%";
}

// ---------------------------------------------------------------------------
// The controls.

function control(param, index, step) {
  const box = document.createElement("div");
  box.className = "control";
  const label = document.createElement("label");
  label.textContent = param.name;
  box.appendChild(label);
  const line = document.createElement("div");
  line.className = "line";
  box.appendChild(line);
  const set = (value) => { step.values[index] = value; changed(); };
  const input = (type, attrs) => {
    const el = document.createElement(type === "textarea" || type === "select" ? type : "input");
    if (type !== "textarea" && type !== "select") el.type = type;
    Object.assign(el, attrs || {});
    el.name = param.name;
    el.dataset.param = param.name;
    line.appendChild(el);
    return el;
  };
  const value = step.values[index];
  switch (param.role) {
    case "flag": {
      const el = input("checkbox", { checked: value });
      el.addEventListener("change", () => set(el.checked));
      break;
    }
    case "text": {
      const el = input("textarea", { rows: 2, value });
      el.addEventListener("input", () => set(el.value));
      break;
    }
    case "code": {
      const el = input("select");
      for (const range of param.codes) {
        const group = document.createElement("optgroup");
        group.label = range.first + (range.last > range.first ? "–" + range.last : "") + ": " + range.family;
        for (let code = range.first; code <= range.last; ++code) group.appendChild(new Option(String(code), code));
        el.appendChild(group);
      }
      el.value = String(value);
      el.addEventListener("change", () => set(Number(el.value)));
      break;
    }
    case "color": case "color key": {
      const el = input("color", { value: hexColor(Math.max(0, value)) });
      let none = null;
      if (param.role === "color key") {
        const l = document.createElement("label");
        none = document.createElement("input");
        none.type = "checkbox";
        none.checked = value < 0;
        l.append(none, " none");
        line.appendChild(l);
        none.addEventListener("change", () => set(none.checked ? -1 : bgrOf(el.value)));
      }
      el.addEventListener("input", () => { if (none) none.checked = false; set(bgrOf(el.value)); });
      break;
    }
    case "font": {
      label.textContent = param.name + " (the chain's font, --font)";
      sharedFont(line);
      break;
    }
    case "picture": {
      label.textContent = param.name + " (the test card as the overlay, --image)";
      const el = input("select");
      for (const [scale, text] of [[0.25, "a quarter"], [0.5, "half"], [1, "the whole"]])
        el.appendChild(new Option("test card, " + text + " of the picture's size", scale));
      el.value = String(state.overlayScale);
      el.addEventListener("change", () => { state.overlayScale = Number(el.value); changed(); });
      break;
    }
    default: {
      const [low, high] = rangeOf(param);
      const stepSize = isInteger(param) ? 1 : niceStep((high - low) / 500);
      const slider = input("range", { min: low, max: high, step: stepSize, value });
      const number = input("number", { min: low, max: high, step: stepSize, value });
      const unit = document.createElement("span");
      unit.className = "unit";
      unit.textContent = param.unit || "";
      line.appendChild(unit);
      label.title = "from " + low + " to " + high + (param.extent ? " (the picture's " + param.extent + ")" : "");
      const read = (el) => {
        let v = Number(el.value);
        if (!isInteger(param)) v = Number(v.toPrecision(12));
        return v;
      };
      slider.addEventListener("input", () => {
        const v = reachableStep(read(slider), param, stepSize);
        number.value = v;
        set(v);
      });
      number.addEventListener("input", () => {
        if (number.value === "" || Number.isNaN(Number(number.value))) return;
        slider.value = number.value;
        set(read(number));
      });
    }
  }
  return box;
}

function sharedFont(parent) {
  const face = document.createElement("select");
  for (const f of state.fonts.length ? state.fonts : [state.font.face]) face.appendChild(new Option(f, f));
  face.value = state.font.face;
  face.name = "font-face";
  const size = document.createElement("input");
  size.type = "number";
  size.min = 1;
  size.max = 1000;
  size.value = state.font.size;
  size.name = "font-size";
  const style = (name) => {
    const l = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.checked = state.font[name];
    box.addEventListener("change", () => { state.font[name] = box.checked; changed(); });
    l.append(box, " " + name);
    return l;
  };
  face.addEventListener("change", () => { state.font.face = face.value; changed(); });
  size.addEventListener("input", () => { if (Number(size.value) >= 1) { state.font.size = Number(size.value); changed(); } });
  parent.append(face, size, style("bold"), style("italic"));
}

function showControls() {
  const form = $("controls");
  form.replaceChildren();
  const step = state.current;
  $("add").disabled = !step;
  if (!step) return;
  $("member-name").textContent = step.member.name;
  $("member-help").textContent = step.member.help;
  $("add").textContent = state.editing >= 0 ? "Done editing step " + (state.editing + 1) : "Add to chain";
  step.member.params.forEach((p, i) => { if (i > 0) form.appendChild(control(p, i, step)); });
  $("completeness").value = step.values[0];
  $("completeness-value").textContent = step.values[0];
}

function choose(member) {
  state.current = { member, values: member.params.map(startValue) };
  state.editing = -1;
  for (const el of document.querySelectorAll(".member")) el.classList.toggle("chosen", el.dataset.name === member.name);
  showControls();
  showChain();
  changed();
}

function changed() {
  render();
}

// ---------------------------------------------------------------------------
// The chain.

function showChain() {
  const list = $("chain");
  list.replaceChildren();
  state.chain.forEach((step, i) => {
    const item = document.createElement("li");
    item.classList.toggle("editing", i === state.editing);
    const code = document.createElement("code");
    code.textContent = operationText(i === state.editing ? state.current : step);
    item.appendChild(code);
    const button = (text, title, action) => {
      const b = document.createElement("button");
      b.textContent = text;
      b.title = title;
      b.addEventListener("click", action);
      item.appendChild(b);
    };
    button("✎", "Edit this step", () => {
      state.editing = i;
      state.current = { member: step.member, values: step.values.slice() };
      showControls();
      showChain();
      changed();
    });
    button("↑", "Move up", () => move(i, -1));
    button("↓", "Move down", () => move(i, 1));
    button("✕", "Remove", () => {
      state.chain.splice(i, 1);
      if (state.editing === i) { state.editing = -1; state.current = null; showControls(); }
      else if (state.editing > i) state.editing--;
      showChain();
      changed();
    });
    list.appendChild(item);
  });
  $("shared").replaceChildren();
  if (usesRole("font")) {
    const box = document.createElement("div");
    box.className = "control";
    box.textContent = "font: " + fontSpec();
    $("shared").appendChild(box);
  }
  if (!$("shared").childElementCount) $("shared").textContent = "nothing";
}

function move(i, by) {
  const j = i + by;
  if (j < 0 || j >= state.chain.length) return;
  [state.chain[i], state.chain[j]] = [state.chain[j], state.chain[i]];
  if (state.editing === i) state.editing = j;
  else if (state.editing === j) state.editing = i;
  showChain();
  changed();
}

// ---------------------------------------------------------------------------
// The members, grouped by family, with search.

function showMembers() {
  const box = $("members");
  box.replaceChildren();
  const needle = $("search").value.trim().toLowerCase();
  const families = new Map();
  for (const m of state.members) {
    const hay = (m.name + " " + m.help + " " + m.params.map((p) => p.name).join(" ")).toLowerCase();
    if (needle && !hay.includes(needle)) continue;
    if (!families.has(m.family)) families.set(m.family, []);
    families.get(m.family).push(m);
  }
  for (const [family, members] of families) {
    const details = document.createElement("details");
    details.open = true;
    const summary = document.createElement("summary");
    summary.textContent = (FAMILY_TITLES[family] || family) + " (" + members.length + ")";
    details.appendChild(summary);
    for (const m of members) {
      const b = document.createElement("button");
      b.className = "member";
      b.dataset.name = m.name;
      b.classList.toggle("chosen", state.current && state.current.member === m);
      const help = document.createElement("small");
      help.textContent = m.help;
      b.append(m.name, help);
      b.addEventListener("click", () => choose(m));
      details.appendChild(b);
    }
    box.appendChild(details);
  }
}

// ---------------------------------------------------------------------------
// Pictures: the one given, the test card, or one opened or dropped.

function showPictures() {
  const select = $("source");
  select.replaceChildren();
  const titles = { given: "given: ", testcard: "test card ", upload: "opened: " };
  for (const p of state.pictures) select.appendChild(new Option(titles[p.id] + p.name, p.id));
  select.value = state.source;
}

async function switchTo(source) {
  state.source = source;
  showPictures();
  if (state.current) {
    // Coordinates follow the picture's size.
    state.current.values = state.current.member.params.map((p, i) => (i === 0 ? state.current.values[0] : startValue(p)));
    showControls();
  }
  await loadBefore();
  render();
}

async function upload(file) {
  if (!file) return;
  setStatus("reading " + file.name + "…");
  try {
    const response = await request("picture?" + new URLSearchParams({ name: file.name }), { method: "POST", body: file });
    state.pictures = await response.json();
    await switchTo("upload");
  } catch (e) {
    setStatus(e.message, true);
  }
}

async function download() {
  try {
    setStatus("rendering the full picture…");
    const response = await request("render?" + query({ size: "full", format: "png" }), { method: "POST", body: chainBody() });
    const url = URL.createObjectURL(await response.blob());
    const a = document.createElement("a");
    a.href = url;
    a.download = "vorlane.png";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    setStatus("downloaded vorlane.png");
  } catch (e) {
    setStatus(e.message, true);
  }
}

function play() {
  if (!state.current) return;
  state.playing = !state.playing;
  $("play").textContent = state.playing ? "■" : "▶";
  if (!state.playing) return;
  const started = performance.now();
  const seconds = 2;
  const tick = () => {
    if (!state.playing) return;
    const t = Math.min(1, (performance.now() - started) / (seconds * 1000));
    setCompleteness(Number(t.toFixed(2)));
    if (t < 1) requestAnimationFrame(tick);
    else { state.playing = false; $("play").textContent = "▶"; }
  };
  requestAnimationFrame(tick);
}

function setCompleteness(value) {
  $("completeness").value = value;
  $("completeness-value").textContent = value;
  if (!state.current) return;
  state.current.values[0] = value;
  changed();
}

// The clipboard API needs a secure context (127.0.0.1 is one); elsewhere
// the text is selected and copied the old way.
function copy(pre) {
  const text = pre.textContent;
  const selectIt = () => {
    const range = document.createRange();
    range.selectNodeContents(pre);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    setStatus(document.execCommand("copy") ? "copied" : "selected: copy it with Ctrl-C");
  };
  if (navigator.clipboard) navigator.clipboard.writeText(text).then(() => setStatus("copied"), selectIt);
  else selectIt();
}

async function start() {
  try {
    const [members, pictures, fonts] = await Promise.all(
      ["members", "pictures", "fonts"].map((p) => request(p).then((r) => r.json())));
    state.members = members.members;
    state.pictures = pictures;
    state.fonts = fonts;
    state.source = pictures[0].id;
  } catch (e) {
    setStatus(e.message, true);
    return;
  }
  showMembers();
  showPictures();
  showChain();
  $("search").addEventListener("input", showMembers);
  $("source").addEventListener("change", () => switchTo($("source").value));
  $("file").addEventListener("change", () => upload($("file").files[0]));
  $("download").addEventListener("click", download);
  $("split").addEventListener("input", updateSplit);
  $("play").addEventListener("click", play);
  $("completeness").addEventListener("input", () => setCompleteness(Number($("completeness").value)));
  $("add").addEventListener("click", () => {
    if (!state.current) return;
    if (state.editing >= 0) state.chain[state.editing] = state.current;
    else state.chain.push(state.current);
    state.current = null;
    state.editing = -1;
    $("member-name").textContent = "Choose an operation";
    $("member-help").textContent = "";
    for (const el of document.querySelectorAll(".member")) el.classList.remove("chosen");
    showControls();
    showChain();
    changed();
  });
  $("clear").addEventListener("click", () => { state.chain = []; state.editing = -1; showChain(); changed(); });
  for (const b of document.querySelectorAll("[data-copy]")) b.addEventListener("click", () => copy($(b.dataset.copy)));
  document.addEventListener("dragover", (e) => { e.preventDefault(); document.body.classList.add("dropping"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    upload(e.dataTransfer.files[0]);
  });
  updateSplit();
  await loadBefore();
  render();
}

start();
