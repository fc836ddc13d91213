// The program's calls out to the page (see web_main.cpp and web_front_end.cpp). Each hands its
// work to the page object the page gave the module (Module.page, in index.html).
mergeInto(LibraryManager.library, {
  // Unwinds the program to the browser's event loop; the page wakes it after `ms` milliseconds.
#if ASYNCIFY
  page_wait__deps: ['$Asyncify'],
#endif
  page_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module.page.wait(ms, wakeUp);
    });
  },
  page_present: function(rgba, layer, plain, retrace, dueMs) {
    const pixels = (at) => (at ? HEAPU8.subarray(at, at + 320 * 200 * 4) : null);
    Module.page.present(pixels(rgba), pixels(layer), pixels(plain), retrace, dueMs);
  },
  page_overlay_shown: function(on) {
    Module.page.overlayShown(on !== 0);
  },
  page_paused: function(on) {
    Module.page.paused(on !== 0);
  },
  page_audio: function(samples, count) {
    Module.page.audio(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
  },
  page_trace_cut: function(bytes) {
    Module.page.traceCut(bytes);
  },
  page_state_saved: function(slot, state, size, keys) {
    Module.page.stateSaved(slot, HEAPU8.slice(state, state + size), UTF8ToString(keys));
  },
  page_state_removed: function(slot) {
    Module.page.stateRemoved(slot);
  },
  page_offer: function(text) {
    Module.page.offer(UTF8ToString(text));
  },
  page_resume_kept: function(state, size) {
    Module.page.resumeKept(HEAPU8.slice(state, state + size));
  },
  page_finished: function(how, exitCode, error) {
    Module.page.finished(UTF8ToString(how), exitCode, UTF8ToString(error));
  },
});
