// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the C++ host and the web edition's main ask of the page. Each call goes to the page
// object of page.js (Module.page), which owns the canvas, the audio output and the address.
mergeInto(LibraryManager.library, {
  web_host_sleep__deps: ['$Asyncify'],
  web_host_sleep: function (ms, wakeOnKey) {
    // The program's whole stack is put aside here and taken up again when the page wakes it.
    Asyncify.handleSleep(function (wakeUp) {
      Module.page.sleep(ms, wakeOnKey !== 0, wakeUp);
    });
  },

  web_host_frame: function (pixels) {
    Module.page.frameReady(pixels);
  },

  web_host_time_of_day: function () {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
      Math.floor(d.getMilliseconds() / 10);
  },

  web_host_audio_time: function () {
    return Module.page.audioTime();
  },

  web_host_audio_push: function (samples, count, first) {
    Module.page.audioPush(HEAP16.subarray(samples >> 1, (samples >> 1) + count), first);
  },

  web_host_print: function (bytes, count) {
    Module.page.printBytes(HEAPU8.slice(bytes, bytes + count));
  },

  web_page_address__deps: ['malloc'],
  web_page_address: function () {
    const fragment = location.hash.replace(/^#/, '');
    const size = lengthBytesUTF8(fragment) + 1;
    const ptr = _malloc(size);
    stringToUTF8(fragment, ptr, size);
    return ptr;
  },

  web_page_set_address: function (fragment, push) {
    Module.page.setAddress(UTF8ToString(fragment), push !== 0);
  },

  web_page_pattern_started: function () {
    Module.page.patternStarted();
  },

  web_page_show_values: function (fragment) {
    Module.page.showValues(UTF8ToString(fragment));
  },

  web_page_ended: function (error) {
    Module.page.ended(UTF8ToString(error));
  },
});
