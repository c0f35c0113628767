// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program (compiled into mustrina.js ahead of Emscripten's runtime): the
// canvas scaled to the page, the keyboard with its focus rule, the on-screen keys and the tap,
// the audio output that plays the host's stream on the audio clock, the waits, the printout,
// the address and its history, the pattern's controls, the recorder, the buttons, the end page
// and window.mustrina for tests and curious users.
(function () {
  'use strict';

  const WIDTH = 640;
  const HEIGHT = 480;
  const PIXELS = WIDTH * HEIGHT;
  const PALETTE = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // How long before it is played each part of the stream is made: room for a timer that fires
  // late.
  const AUDIO_LEAD = 0.04;
  // Keys that the browser would take for itself; they reach the program only while the screen
  // has the focus.
  const BROWSER_KEYS = new Set([
    'F1', 'Backspace', 'Space', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
  ]);

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const rgba = new Uint32Array(image.data.buffer);
  const colours = new Uint32Array(PALETTE.map(
    (c) => (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff)) >>> 0));

  let running = false;
  let hasEnded = false;
  let firstFrameAt = null;

  // --- The screen: drawn at most once per animation frame, from the program's own pixels,
  // while the program waits (so a frame never shows half a pass).
  let framePixels = 0;
  let frameWanted = false;

  function drawScreen(pixels) {
    const src = HEAPU8.subarray(pixels, pixels + PIXELS);
    for (let i = 0; i < PIXELS; ++i) rgba[i] = colours[src[i] & 15];
    context.putImageData(image, 0, 0);
    if (firstFrameAt === null) firstFrameAt = performance.now();
    if (patternStarted && patternFrameAt === null) patternFrameAt = performance.now();
  }

  function onAnimationFrame() {
    frameWanted = false;
    drawScreen(framePixels);
    if (wakeAfterFrame) {
      wakeChannel.port2.postMessage(wakeAfterFrame);
      wakeAfterFrame = 0;
    }
  }

  // A narrow or portrait page puts the screen across its whole width, the rest below it.
  const narrow = window.matchMedia('(max-width: 760px), (orientation: portrait)');

  function fit() {
    // The largest whole number of device pixels per screen pixel that fits, so the pixels stay
    // sharp, as long as that shows the screen at its own size at least; where the room is
    // smaller (a phone), the whole room within 5 %, the pixels kept square-edged.
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const w = full ? window.innerWidth : stage.clientWidth;
    const h = full ? window.innerHeight : stage.clientHeight;
    const room = narrow.matches && !full ? w / WIDTH : Math.min(w / WIDTH, h / HEIGHT);
    const whole = Math.floor(room * ratio) / ratio;
    const scale = whole > 0 && whole >= 0.95 * Math.min(room, 1) ? whole : room;
    canvas.style.width = WIDTH * scale + 'px';
    canvas.style.height = HEIGHT * scale + 'px';
  }
  window.addEventListener('resize', fit);
  narrow.addEventListener('change', fit);
  document.addEventListener('fullscreenchange', fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch((e) => console.warn('mustrina: no full screen: ' + e.message));
    }
    canvas.focus();
  }

  // --- Waiting. A wait ends by a timer or, when the program waits for a key, by a key. The
  // program is woken from a message rather than from the timer itself: timers set from timers
  // are held back to 4 ms by the browser, messages are not.
  const wakeChannel = new MessageChannel();
  let sleeping = null;
  let sleepCount = 0;
  let sleepTimer = null;

  wakeChannel.port1.onmessage = (event) => {
    if (!sleeping || event.data !== sleeping.id) return;
    const s = sleeping;
    sleeping = null;
    if (sleepTimer !== null) {
      clearTimeout(sleepTimer);
      sleepTimer = null;
    }
    s.wakeUp();
  };

  // A negative time: until the next frame has been drawn (or a little longer where the browser
  // draws no frames, in a hidden tab).
  let wakeAfterFrame = 0;
  function sleep(ms, wakeOnKey, wakeUp) {
    const id = ++sleepCount;
    sleeping = { id: id, wakeOnKey: wakeOnKey, wakeUp: wakeUp };
    if (ms < 0) {
      wakeAfterFrame = id;
      if (!frameWanted) {
        requestAnimationFrame(() => {
          if (wakeAfterFrame !== id) return;
          wakeAfterFrame = 0;
          wakeChannel.port2.postMessage(id);
        });
      }
      sleepTimer = setTimeout(() => {
        sleepTimer = null;
        wakeChannel.port2.postMessage(id);
      }, 100);
    } else if (ms === 0) {
      wakeChannel.port2.postMessage(id);
    } else {
      sleepTimer = setTimeout(() => {
        sleepTimer = null;
        wakeChannel.port2.postMessage(id);
      }, ms);
    }
  }

  // A key wakes the program at once, inside the key's own event: the browser may run a frame
  // before the messages queued behind an input event, and the key's effect should be in it.
  function wakeForKey() {
    if (!sleeping || !sleeping.wakeOnKey) return;
    const s = sleeping;
    sleeping = null;
    if (sleepTimer !== null) {
      clearTimeout(sleepTimer);
      sleepTimer = null;
    }
    s.wakeUp();
  }

  // Something besides a key asks the program to look (a pattern to start between passes).
  function wakeNow() {
    if (sleeping) wakeChannel.port2.postMessage(sleeping.id);
  }

  // --- Sound. The browser allows it only after a key or a click: the first one opens the
  // output. The host renders the stream as far as the audio clock has come; the worklet
  // (tones.js) plays stream sample k at audio frame base + k, so the sound keeps a fixed distance
  // behind the clock, and samples that come too late are dropped instead of delaying all after
  // them.
  let audio = null;
  let audioOpening = false;
  let audibleSamples = 0;

  function openAudio() {
    if (audio || audioOpening || !running) return;
    audioOpening = true;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    let ctx;
    try {
      ctx = new Context({ latencyHint: 'interactive' });
    } catch (e) {
      console.warn('mustrina: no sound: ' + e.message);
      return;
    }
    ctx.audioWorklet.addModule('tones.js')
      .then(() => {
        const node = new AudioWorkletNode(ctx, 'mustrina-tones',
          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
        node.connect(ctx.destination);
        return ctx.resume().then(() => node);
      })
      .then((node) => {
        audio = { ctx: ctx, node: node, rate: ctx.sampleRate, last: 0 };
        const origin = audioTime();
        // The worklet works this far ahead of what is heard.
        audio.ahead = Math.max(0, ctx.currentTime - origin);
        audio.origin = origin;
        node.port.postMessage({
          base: Math.round((origin + audio.ahead + AUDIO_LEAD) * ctx.sampleRate),
        });
        _web_audio_started(ctx.sampleRate, origin);
      })
      .catch((e) => console.warn('mustrina: no sound: ' + e.message));
  }

  // The audio clock: the time of the sample being heard now. The context's own clock moves in
  // steps of its output buffer (10 ms and more); between steps the page's clock carries it on.
  function audioTime() {
    if (!audio) return 0;
    const stamp = audio.ctx.getOutputTimestamp ? audio.ctx.getOutputTimestamp() : null;
    const t = stamp && stamp.performanceTime
      ? stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000
      : audio.ctx.currentTime;
    audio.last = Math.max(audio.last, t);
    return audio.last;
  }

  function audioPush(samples, first) {
    if (!audio) return;
    // Samples whose time has passed are not sent at all (after a long wait, say).
    const playing = (audio.ctx.currentTime - audio.origin - audio.ahead - AUDIO_LEAD) * audio.rate;
    if (first + samples.length < playing) return;
    const floats = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) {
      floats[i] = samples[i] / 32768;
      if (samples[i] !== 0) ++audibleSamples;
    }
    audio.node.port.postMessage({ start: first, samples: floats }, [floats.buffer]);
  }

  // --- Keys.
  let codeText = 0;
  let keyText = 0;

  function passText(text, where) {
    stringToUTF8(text, where, 64);
    return where;
  }

  function keyGoesToProgram(event) {
    if (!running) return false;
    if (document.activeElement === canvas) return true;
    if (BROWSER_KEYS.has(event.code)) return false;
    // A button with the focus takes Enter for itself (and Space, above).
    const target = event.target;
    const control = target && target.closest && target.closest('button, a, input, select, textarea');
    return !(control && (event.code === 'Enter' || event.code === 'NumpadEnter' ||
      control.matches('input, select, textarea')));
  }

  document.addEventListener('keydown', (event) => {
    if (!keyGoesToProgram(event)) return;
    openAudio();
    const mods = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0);
    const result = _web_key_down(passText(event.code, codeText), passText(event.key, keyText),
      mods, event.repeat ? 1 : 0);
    if (result & 1) wakeForKey();
    if (result & 4) savePicture();
    if (result & 8) toggleFullscreen();
    if (document.activeElement === canvas && result) event.preventDefault();
  });

  document.addEventListener('keyup', (event) => {
    if (!running) return;
    if (_web_key_up(passText(event.code, codeText))) wakeForKey();
    if (document.activeElement === canvas && event.key === 'Alt') event.preventDefault();
  });

  window.addEventListener('blur', () => {
    if (running) _web_focus_lost();
  });

  // A click on the screen, or on the black around it, gives the screen the focus.
  stage.addEventListener('mousedown', (event) => {
    if (event.target !== canvas && event.target !== stage) return;
    event.preventDefault();
    canvas.focus();
    openAudio();
  });

  // A tap or click on the screen is a key where the program waits for any key (the intro, a
  // panel, the pause); elsewhere it changes nothing for the program.
  canvas.addEventListener('click', () => {
    if (!running) return;
    openAudio();
    if (_web_tap()) wakeForKey();
  });

  // --- The on-screen keys: each presses the key that mustrina-replay's scripts name as its
  // data-key; "keyboard" brings up the device's own keyboard, whose characters reach the
  // program as the PC's keys.
  const keyBar = document.getElementById('keys');
  const typing = document.getElementById('typing');
  const showKeys = document.getElementById('show-keys');

  function pressNamed(name) {
    if (!running) return;
    openAudio();
    if (_web_named_key(passText(name, keyText))) wakeForKey();
  }

  function setKeyBar(shown) {
    keyBar.hidden = !shown;
    showKeys.setAttribute('aria-expanded', String(shown));
    fit();
  }
  // Touch screens have no keys of their own for the program: the bar is there from the start.
  setKeyBar(window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0);
  showKeys.addEventListener('click', () => setKeyBar(keyBar.hidden));

  keyBar.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    if (button) pressNamed(button.dataset.key);
  });
  // The key bar's buttons keep the focus where it was, so the device keyboard stays up.
  keyBar.addEventListener('mousedown', (event) => {
    if (event.target.closest('button[data-key]')) event.preventDefault();
  });
  document.getElementById('keyboard').addEventListener('click', () => {
    openAudio();
    typing.focus();
  });

  const TYPING_KEYS = {
    Enter: 'Enter', Backspace: 'Backspace', Escape: 'Esc', Tab: 'Tab', ArrowUp: 'Up',
    ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', F1: 'F1',
  };
  typing.addEventListener('keydown', (event) => {
    const name = TYPING_KEYS[event.key];
    if (!name || event.isComposing) return;
    event.preventDefault();
    pressNamed(name);
  });
  // What a device keyboard types arrives as input, not always as key events.
  typing.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'deleteContentBackward') {
      event.preventDefault();
      pressNamed('Backspace');
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      event.preventDefault();
      pressNamed('Enter');
    }
  });
  typing.addEventListener('input', (event) => {
    if (event.isComposing) return;
    const text = typing.value;
    typing.value = '';
    if (!text || !running) return;
    openAudio();
    const where = _malloc(lengthBytesUTF8(text) + 1);
    stringToUTF8(text, where, lengthBytesUTF8(text) + 1);
    if (_web_type_text(where)) wakeForKey();
    _free(where);
  });
  typing.addEventListener('compositionend', () => typing.dispatchEvent(new Event('input')));

  // --- The buttons give the focus back to the screen, so the keys go on reaching the program.
  document.getElementById('fullscreen').addEventListener('click', () => {
    openAudio();
    toggleFullscreen();
  });
  document.getElementById('save').addEventListener('click', () => {
    openAudio();
    savePicture();
    canvas.focus();
  });
  document.getElementById('restart').addEventListener('click', () => location.reload());

  function fileName(extension) {
    const values = UTF8ToString(_web_pattern_address());
    const name = values.replace(/=/g, '').replace(/&/g, '-').replace(/[^A-Za-z0-9.-]/g, '_');
    return 'mustrina' + (name ? '-' + name : '') + '.' + extension;
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The picture's recipe and the rest, as the program gives them: [keyword, is iTXt, text].
  function pictureTexts() {
    const all = UTF8ToString(_web_picture_texts());
    if (!all) return [];
    return all.split('\x1e').map((chunk) => {
      const [keyword, itxt, text] = chunk.split('\x1f');
      return [keyword, itxt === '1', text];
    });
  }

  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // The canvas's PNG with text chunks after its header, as the native tools write them: iTXt
  // uncompressed with no language, or tEXt (Latin-1: the program chose tEXt only for text that
  // fits it).
  function withTextChunks(png, texts) {
    const utf8 = new TextEncoder();
    const latin1 = (text) => Uint8Array.from(text, (c) => c.codePointAt(0) & 255);
    const chunks = texts.map(([keyword, itxt, text]) => {
      const head = utf8.encode(itxt ? 'iTXt' + keyword : 'tEXt' + keyword);
      const tail = itxt ? utf8.encode(text) : latin1(text);
      const extra = itxt ? [0, 0, 0, 0, 0] : [0];  // NUL, no compression, method, two empty strings
      const body = new Uint8Array(head.length + extra.length + tail.length);
      body.set(head, 0);
      body.set(extra, head.length);
      body.set(tail, head.length + extra.length);
      const chunk = new Uint8Array(body.length + 8);
      const view = new DataView(chunk.buffer);
      view.setUint32(0, body.length - 4);
      chunk.set(body, 4);
      view.setUint32(4 + body.length, crc32(body));
      return chunk;
    });
    const headerEnd = 8 + 25;  // the signature and IHDR
    return new Blob([png.subarray(0, headerEnd), ...chunks, png.subarray(headerEnd)],
                    {type: 'image/png'});
  }

  function savePicture() {
    if (!running && !hasEnded) return;
    // The screen as the program has it now, not as the last frame showed it.
    drawScreen(_web_screen());
    const name = fileName('png');
    const texts = pictureTexts();
    canvas.toBlob(async (canvasBlob) => {
      if (!canvasBlob) return;
      download(withTextChunks(new Uint8Array(await canvasBlob.arrayBuffer()), texts), name);
    }, 'image/png');
  }

  // --- The printer: the bytes of each page (up to its form feed) become a picture of the page
  // in the program's own 8 x 16 font, and the browser's print view opens with it.
  const printout = document.getElementById('printout');
  let printed = [];
  let pageBytes = [];

  function printBytes(bytes) {
    for (const b of bytes) {
      printed.push(b);
      if (b === 12) {
        const page = pageBytes;
        pageBytes = [];
        setTimeout(() => showPage(page), 0);
      } else {
        pageBytes.push(b);
      }
    }
  }

  // The page as lines of text: carriage returns go back to the line's start, so a line may be
  // written over; other control bytes show nothing.
  function pageLines(bytes) {
    const lines = [[]];
    let column = 0;
    for (const b of bytes) {
      if (b === 10) {
        lines.push([]);
        column = 0;
      } else if (b === 13) {
        column = 0;
      } else {
        const line = lines[lines.length - 1];
        line[column++] = b >= 32 ? b : 32;
      }
    }
    return lines;
  }

  function printedText(line) {
    const bytes = Uint8Array.from(line, (b) => (b === undefined ? 32 : b));
    const where = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, where);
    const text = UTF8ToString(_web_printed_text(where, bytes.length));
    _free(where);
    return text;
  }

  // The page is text in Unifont, so that the print view's PDF keeps it searchable.
  function showPage(bytes) {
    const sheet = document.createElement('pre');
    sheet.textContent = pageLines(bytes).map(printedText).join('\n');
    printout.replaceChildren(sheet);
    const print = () => window.print();
    document.fonts.load('16px "MUSTRINA print"').then(print, print);
  }

  // --- The address.
  // The program writes its values; a new pattern gets a history entry of its own, so that the
  // browser's Back and Forward step through the patterns tried.
  let shownAddress = location.hash.replace(/^#/, '');
  function setAddress(fragment, push) {
    shownAddress = fragment;
    if (push) history.pushState(null, '', '#' + fragment);
    else history.replaceState(null, '', '#' + fragment);
    showValues(fragment);
  }

  // An address edited in the open tab, or Back and Forward: that pattern starts.
  function addressChanged() {
    const fragment = location.hash.replace(/^#/, '');
    if (!running || fragment === shownAddress) return;
    shownAddress = fragment;
    startPattern(fragment, false);
  }
  window.addEventListener('hashchange', addressChanged);
  window.addEventListener('popstate', addressChanged);

  // A pattern to start between two passes, or when the program leaves the intro, the dialog or
  // the panel that it is in. Returns its address as it will stand.
  function startPattern(fragment, explored) {
    const size = lengthBytesUTF8(fragment) + 1;
    const where = _malloc(size);
    stringToUTF8(fragment, where, size);
    const address = UTF8ToString(_web_start_pattern(where, explored ? 1 : 0));
    _free(where);
    patternAskedAt = performance.now();
    patternFrameAt = null;
    patternStarted = false;
    wakeNow();
    const note = document.getElementById('explorer-note');
    const activity = _web_activity();
    note.textContent = activity === 1 ? 'starts when the intro is left (a key or a tap)'
      : activity === 3 ? 'starts when the dialog is done'
        : activity === 4 ? 'starts when the program goes on (a key or a tap)' : '';
    return address;
  }
  let patternAskedAt = null;
  let patternFrameAt = null;
  let patternStarted = false;

  // --- The pattern's controls: the values with the dialog's ranges, taken from the program.
  const form = document.getElementById('values');
  const field = (name) => form.elements.namedItem(name);
  const NUMBERS = ['x', 'y', 'h', 'i', 'a', 'b', 's'];
  let ranges = null;

  function readAddress(fragment) {
    const values = {};
    for (const part of fragment.split('&')) {
      const eq = part.indexOf('=');
      if (eq < 0) continue;
      try {
        values[decodeURIComponent(part.slice(0, eq))] = decodeURIComponent(part.slice(eq + 1));
      } catch (e) {
        // A broken escape: the program has said so in the console.
      }
    }
    return values;
  }

  function showValues(fragment) {
    const v = readAddress(fragment);
    for (const name of NUMBERS) {
      if (v[name] !== undefined && document.activeElement !== field(name)) field(name).value = v[name];
    }
    if (document.activeElement !== field('tile')) field('tile').value = v.tile || '';
    field('mirror').checked = v.mirror === '1';
    field('colour').checked = v.colour !== '0';
  }

  function formAddress() {
    const parts = [];
    for (const name of NUMBERS) {
      if (name === 'i' && field('tile').value) continue;
      parts.push(name + '=' + encodeURIComponent(field(name).value.trim()));
      if (name === 'h' && field('tile').value)
        parts.push('tile=' + encodeURIComponent(field('tile').value));
    }
    parts.push('mirror=' + (field('mirror').checked ? 1 : 0));
    parts.push('colour=' + (field('colour').checked ? 1 : 0));
    return parts.join('&');
  }

  function explore() {
    if (!running) return;
    const address = startPattern(formAddress(), true);
    // The values corrected as the dialog corrects them.
    const v = readAddress(address);
    for (const name of NUMBERS) if (v[name] !== undefined) field(name).value = v[name];
    field('tile').value = v.tile || '';
  }
  form.addEventListener('change', explore);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    explore();
  });

  // A random pattern within the ranges, from the page's own random source: the program's own
  // random sequence is left alone.
  function randomWhole(lo, hi) {
    const word = new Uint32Array(1);
    crypto.getRandomValues(word);
    return lo + (word[0] % (hi - lo + 1));
  }
  document.getElementById('random').addEventListener('click', () => {
    if (!ranges) return;
    for (const name of NUMBERS) field(name).value = randomWhole(ranges[name][0], ranges[name][1]);
    // Segment not above Ballgr., as the dialog holds it.
    field('s').value = randomWhole(ranges.s[0], Math.min(ranges.s[1], Number(field('b').value)));
    field('tile').value = '';
    field('mirror').checked = randomWhole(0, 1) === 1;
    field('colour').checked = true;
    explore();
  });

  // "share": the device's own way of sharing where there is one, else the address copied.
  document.getElementById('share').addEventListener('click', async () => {
    const note = document.getElementById('share-note');
    const url = location.href;
    if (navigator.share) {
      try {
        await navigator.share({ title: 'MUSTRINA', url: url });
        return;
      } catch (e) {
        if (e.name === 'AbortError') return;
      }
    }
    try {
      await navigator.clipboard.writeText(url);
      note.textContent = 'The address is copied: paste it to share this pattern.';
    } catch (e) {
      note.textContent = 'Copy this address to share the pattern: ' + url;
    }
  });

  // --- The recorder: the screen as the canvas shows it and the sound as the audio output
  // plays it, into one WebM.
  const recordButton = document.getElementById('record');
  let recording = null;
  let recorded = null;  // when the last recording started and stopped

  function recordingTime() {
    const s = Math.floor((performance.now() - recording.started) / 1000);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  async function startRecording() {
    openAudio();
    const opened = performance.now();
    while (!audio && performance.now() - opened < 2000) await new Promise((r) => setTimeout(r, 20));
    const stream = canvas.captureStream(60);
    if (audio) {
      audio.record = audio.record || audio.ctx.createMediaStreamDestination();
      audio.node.connect(audio.record);
      for (const track of audio.record.stream.getAudioTracks()) stream.addTrack(track);
    }
    const type = ['video/webm;codecs=vp8,opus', 'video/webm;codecs=vp9,opus', 'video/webm']
      .find((t) => MediaRecorder.isTypeSupported(t));
    const recorder = new MediaRecorder(stream, type ? { mimeType: type } : {});
    const chunks = [];
    const name = fileName('webm');
    recorder.ondataavailable = (e) => {
      if (e.data.size) chunks.push(e.data);
    };
    recorder.onstop = () => {
      download(new Blob(chunks, { type: 'video/webm' }), name);
      for (const track of stream.getVideoTracks()) track.stop();
    };
    recording = { recorder: recorder, started: performance.now() };
    recording.clock = setInterval(() => {
      status.textContent = '\u25cf recording ' + recordingTime();
    }, 250);
    // The canvas gives a frame when it is drawn: one now, so the video starts with the screen.
    drawScreen(_web_screen());
    recorder.start(1000);
    recorded = { started: performance.now(), stopped: null };
    recordButton.setAttribute('aria-pressed', 'true');
    recordButton.textContent = 'stop recording';
    status.textContent = '\u25cf recording 0:00';
  }

  function stopRecording() {
    const r = recording;
    recording = null;
    clearInterval(r.clock);
    r.recorder.stop();
    recorded.stopped = performance.now();
    if (audio && audio.record) audio.node.disconnect(audio.record);
    recordButton.setAttribute('aria-pressed', 'false');
    recordButton.textContent = 'record';
    status.textContent = '';
  }

  recordButton.addEventListener('click', () => {
    if (recording) stopRecording();
    else if (running && window.MediaRecorder) startRecording();
    canvas.focus();
  });

  // --- The end.
  function ended(error) {
    running = false;
    hasEnded = true;
    document.getElementById('ended-text').textContent = error
      ? 'MUSTRINA stopped: ' + error
      : 'MUSTRINA has ended.';
    if (error) console.error('mustrina: ' + error);
    document.getElementById('ended').hidden = false;
    document.getElementById('restart').focus();
  }

  Module.page = {
    sleep: sleep,
    frameReady: (pixels) => {
      framePixels = pixels;
      if (!frameWanted) {
        frameWanted = true;
        requestAnimationFrame(onAnimationFrame);
      }
    },
    audioTime: audioTime,
    audioPush: audioPush,
    printBytes: printBytes,
    setAddress: setAddress,
    showValues: showValues,
    patternStarted: () => {
      patternStarted = true;
      document.getElementById('explorer-note').textContent = '';
    },
    ended: ended,
  };

  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.onAbort = (what) => {
    running = false;
    status.textContent = 'MUSTRINA failed: ' + what;
  };
  Module.onRuntimeInitialized = () => {
    codeText = _malloc(64);
    keyText = _malloc(64);
    running = true;
    status.textContent = '';
    ranges = JSON.parse(UTF8ToString(_web_value_ranges()));
    for (const name of NUMBERS) {
      field(name).min = ranges[name][0];
      field(name).max = ranges[name][1];
    }
    field('tile').maxLength = 64;
    canvas.focus();
  };

  window.mustrina = {
    // The program state as mustrina-replay's "state" writes it.
    state: () => JSON.parse(UTF8ToString(_web_state())),
    // The 307,200 colour indices of the screen, row by row.
    screen: () => HEAPU8.slice(_web_screen(), _web_screen() + PIXELS),
    // One line per part queued to the tone generator, as mustrina-replay's --sound-log.
    soundLog: () => UTF8ToString(_web_sound_log()),
    // The bytes sent to the printer.
    printed: () => Uint8Array.from(printed),
    // When the first frame was drawn, in milliseconds since the page was opened.
    firstFrame: () => firstFrameAt,
    // The audio output: its sample rate (0 until a key or click has opened it) and how many
    // samples that were not silent it has been given.
    sound: () => ({ rate: audio ? audio.rate : 0, audible: audibleSamples }),
    running: () => running,
    ended: () => hasEnded,
    // When the last recording started and stopped (milliseconds since the page was opened).
    recorded: () => recorded,
    // What the program does: "start-up", "intro", "passes", "dialog" or "key wait".
    activity: () => ['start-up', 'intro', 'passes', 'dialog', 'key wait'][_web_activity()],
    // When the last pattern asked for by the controls or the address was asked for, and when
    // the first frame after it was drawn (milliseconds since the page was opened).
    patternAsked: () => patternAskedAt,
    patternFrame: () => patternFrameAt,
  };
})();
