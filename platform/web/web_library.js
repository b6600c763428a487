// The page's side of the web backend (web_backend.cpp): the canvas and the
// test mode's frame hand-over. The page sets Module.canvas, and in test
// mode Module.onFrame, before the program starts.
mergeInto(LibraryManager.library, {
  quorvex_canvas_ready: function () {
    var canvas = Module['canvas'];
    var context = canvas && canvas.getContext && canvas.getContext('2d');
    if (!context) return 0;
    Module['context2d'] = context;
    return 1;
  },

  quorvex_canvas_draw: function (rgba) {
    var context = Module['context2d'];
    // Module.hold keeps the picture still (the page's test takes a screenshot).
    if (!context || Module['hold']) return;
    // A view of the program's memory: the picture is copied once, by putImageData.
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4);
    context.putImageData(new ImageData(pixels, 320, 200), 0, 0);
    if (Module['onDraw']) Module['onDraw']();
  },

  quorvex_page_frame: function (indices) {
    if (Module['onFrame']) Module['onFrame'](HEAPU8.subarray(indices, indices + 64000));
  },
});
