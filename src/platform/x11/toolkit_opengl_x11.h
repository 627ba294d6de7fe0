#pragma once
// The toolkit's X11 plugin sets OpenGL up (GLX or EGL, with a driver) the
// first time anything asks about OpenGL, which the web engine's library does
// while the application object is made: on a machine without a GPU that is
// the software rasteriser, loaded and probed several times, about half of the
// launch's time. We draw nothing with OpenGL, so the launch leaves it out.

namespace vex::platform::x11 {

// Before the application object exists: leaves the toolkit's OpenGL out
// unless the user named a GL integration of the toolkit's. Returns whether
// the toolkit will draw with OpenGL. With an application object already made
// (tests) it changes nothing and says so.
bool leaveToolkitOpenGLOut();
// After the application object is made: the plugin settles on no OpenGL now,
// and the environment of programs we start (a browser for a link, say) no
// longer tells theirs to leave OpenGL out.
void settleToolkitWithoutOpenGL();

}  // namespace vex::platform::x11
