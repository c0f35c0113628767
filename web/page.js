// The page around the program (compiled into mustrina.js ahead of Emscripten's runtime): the
// canvas scaled by whole numbers, the keyboard with its focus rule, the audio output that plays
// the host's stream on the audio clock, the waits, the printout, the address, the buttons, the
// end page and window.mustrina for tests and curious users.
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
  }

  function onAnimationFrame() {
    frameWanted = false;
    drawScreen(framePixels);
  }

  function fit() {
    // Whole device pixels per screen pixel, so the pixels stay sharp; black around it.
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth * ratio;
    const h = stage.clientHeight * ratio;
    const scale = Math.max(1, Math.floor(Math.min(w / WIDTH, h / HEIGHT)));
    canvas.style.width = (WIDTH * scale) / ratio + 'px';
    canvas.style.height = (HEIGHT * scale) / ratio + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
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

  function sleep(ms, wakeOnKey, wakeUp) {
    const id = ++sleepCount;
    sleeping = { id: id, wakeOnKey: wakeOnKey, wakeUp: wakeUp };
    if (ms <= 0) {
      wakeChannel.port2.postMessage(id);
    } else {
      sleepTimer = setTimeout(() => {
        sleepTimer = null;
        wakeChannel.port2.postMessage(id);
      }, ms);
    }
  }

  function wakeForKey() {
    if (sleeping && sleeping.wakeOnKey) wakeChannel.port2.postMessage(sleeping.id);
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

  function pictureName() {
    const values = UTF8ToString(_web_pattern_address());
    const name = values.replace(/=/g, '').replace(/&/g, '-').replace(/[^A-Za-z0-9.-]/g, '_');
    return 'mustrina' + (name ? '-' + name : '') + '.png';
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
  // uncompressed with no language, or tEXt (ASCII).
  function withTextChunks(png, texts) {
    const utf8 = new TextEncoder();
    const chunks = texts.map(([keyword, itxt, text]) => {
      const head = utf8.encode(itxt ? 'iTXt' + keyword : 'tEXt' + keyword);
      const tail = utf8.encode(text);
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
    const name = pictureName();
    const texts = pictureTexts();
    canvas.toBlob(async (canvasBlob) => {
      if (!canvasBlob) return;
      const blob = withTextChunks(new Uint8Array(await canvasBlob.arrayBuffer()), texts);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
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

  function pageLines(bytes) {
    const lines = [[]];
    let column = 0;
    for (const b of bytes) {
      if (b === 10) {
        lines.push([]);
        column = 0;
      } else if (b === 13) {
        column = 0;
      } else if (b >= 32 || b === 0) {
        const line = lines[lines.length - 1];
        line[column++] = b;
      }
    }
    return lines;
  }

  function showPage(bytes) {
    const lines = pageLines(bytes);
    const columns = Math.max(80, ...lines.map((l) => l.length));
    const rows = Math.max(60, lines.length);
    const scale = 2;
    const page = document.createElement('canvas');
    page.width = columns * 8 * scale;
    page.height = rows * 16 * scale;
    const pen = page.getContext('2d');
    pen.fillStyle = '#fff';
    pen.fillRect(0, 0, page.width, page.height);
    pen.fillStyle = '#000';
    const font = _web_font();
    lines.forEach((line, row) => {
      line.forEach((b, col) => {
        if (b === undefined) return;
        for (let y = 0; y < 16; ++y) {
          const bits = HEAPU8[font + b * 16 + y];
          for (let x = 0; x < 8; ++x) {
            if (bits & (0x80 >> x))
              pen.fillRect((col * 8 + x) * scale, (row * 16 + y) * scale, scale, scale);
          }
        }
      });
    });
    const picture = document.createElement('img');
    picture.alt = 'printed page';
    picture.src = page.toDataURL('image/png');
    printout.replaceChildren(picture);
    picture.decode().then(() => window.print()).catch(() => window.print());
  }

  // --- The address.
  function setAddress(fragment) {
    history.replaceState(null, '', '#' + fragment);
  }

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
  };
})();
