// The OpenGL entry points the program calls, taken from the OpenGL library
// when the OpenGL back-end is first used rather than at start: a program
// that draws through WinGDI never maps the library (nor the compiler
// infrastructure behind Mesa's software renderer).
//
// Include this header instead of <GL/gl.h>: it makes each gl* call below go
// through the table. An entry point missing from the table fails to link,
// since the program links no OpenGL library.
#pragma once

// The prototypes of the framebuffer-object entry points, for their types.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/osmesa.h>

// The entry points, OSMesa's included: its gl* entry points serve the
// contexts of GLX as well as its own.
#define GLP_ENTRY_POINTS(X) \
  X(glBegin) \
  X(glBindFramebuffer) \
  X(glBindRenderbuffer) \
  X(glBindTexture) \
  X(glBitmap) \
  X(glBlendFunc) \
  X(glCheckFramebufferStatus) \
  X(glClear) \
  X(glClearColor) \
  X(glColor3f) \
  X(glColor4f) \
  X(glColorMask) \
  X(glDeleteFramebuffers) \
  X(glDeleteLists) \
  X(glDeleteRenderbuffers) \
  X(glDeleteTextures) \
  X(glDisable) \
  X(glDrawBuffer) \
  X(glDrawPixels) \
  X(glEnable) \
  X(glEnableClientState) \
  X(glEnd) \
  X(glFinish) \
  X(glFlush) \
  X(glFramebufferRenderbuffer) \
  X(glGenFramebuffers) \
  X(glGenLists) \
  X(glGenRenderbuffers) \
  X(glGenTextures) \
  X(glGetBooleanv) \
  X(glGetDoublev) \
  X(glGetError) \
  X(glGetFloatv) \
  X(glGetIntegerv) \
  X(glIsEnabled) \
  X(glIsList) \
  X(glIsTexture) \
  X(glLineStipple) \
  X(glLineWidth) \
  X(glLoadIdentity) \
  X(glLoadMatrixf) \
  X(glLogicOp) \
  X(glMatrixMode) \
  X(glMultMatrixf) \
  X(glOrtho) \
  X(glPixelStorei) \
  X(glPixelTransferf) \
  X(glPixelTransferi) \
  X(glPixelZoom) \
  X(glPointSize) \
  X(glPolygonStipple) \
  X(glPopAttrib) \
  X(glPopClientAttrib) \
  X(glPopMatrix) \
  X(glPushAttrib) \
  X(glPushClientAttrib) \
  X(glPushMatrix) \
  X(glRasterPos2f) \
  X(glReadBuffer) \
  X(glReadPixels) \
  X(glRenderbufferStorage) \
  X(glRotatef) \
  X(glScalef) \
  X(glScissor) \
  X(glShadeModel) \
  X(glStencilFunc) \
  X(glStencilOp) \
  X(glTexCoord2f) \
  X(glTexEnvfv) \
  X(glTexEnvi) \
  X(glTexImage2D) \
  X(glTexParameteri) \
  X(glTranslatef) \
  X(glVertex2f) \
  X(glViewport) \
  X(OSMesaCreateContextExt) \
  X(OSMesaDestroyContext) \
  X(OSMesaMakeCurrent)

struct glp_entry_points {
#define GLP_SLOT(name) decltype(&::name) name;
  GLP_ENTRY_POINTS(GLP_SLOT)
#undef GLP_SLOT
};

extern glp_entry_points glp_gl;

// Loads the OpenGL library and fills glp_gl, once; false (with the reason in
// glp_library_error) when it cannot be loaded or lacks an entry point. The
// entry points must not be called before it has answered true.
bool glp_load_library();
const char* glp_library_error();

#ifndef GLP_NO_REDIRECT
#define glBegin glp_gl.glBegin
#define glBindFramebuffer glp_gl.glBindFramebuffer
#define glBindRenderbuffer glp_gl.glBindRenderbuffer
#define glBindTexture glp_gl.glBindTexture
#define glBitmap glp_gl.glBitmap
#define glBlendFunc glp_gl.glBlendFunc
#define glCheckFramebufferStatus glp_gl.glCheckFramebufferStatus
#define glClear glp_gl.glClear
#define glClearColor glp_gl.glClearColor
#define glColor3f glp_gl.glColor3f
#define glColor4f glp_gl.glColor4f
#define glColorMask glp_gl.glColorMask
#define glDeleteFramebuffers glp_gl.glDeleteFramebuffers
#define glDeleteLists glp_gl.glDeleteLists
#define glDeleteRenderbuffers glp_gl.glDeleteRenderbuffers
#define glDeleteTextures glp_gl.glDeleteTextures
#define glDisable glp_gl.glDisable
#define glDrawBuffer glp_gl.glDrawBuffer
#define glDrawPixels glp_gl.glDrawPixels
#define glEnable glp_gl.glEnable
#define glEnableClientState glp_gl.glEnableClientState
#define glEnd glp_gl.glEnd
#define glFinish glp_gl.glFinish
#define glFlush glp_gl.glFlush
#define glFramebufferRenderbuffer glp_gl.glFramebufferRenderbuffer
#define glGenFramebuffers glp_gl.glGenFramebuffers
#define glGenLists glp_gl.glGenLists
#define glGenRenderbuffers glp_gl.glGenRenderbuffers
#define glGenTextures glp_gl.glGenTextures
#define glGetBooleanv glp_gl.glGetBooleanv
#define glGetDoublev glp_gl.glGetDoublev
#define glGetError glp_gl.glGetError
#define glGetFloatv glp_gl.glGetFloatv
#define glGetIntegerv glp_gl.glGetIntegerv
#define glIsEnabled glp_gl.glIsEnabled
#define glIsList glp_gl.glIsList
#define glIsTexture glp_gl.glIsTexture
#define glLineStipple glp_gl.glLineStipple
#define glLineWidth glp_gl.glLineWidth
#define glLoadIdentity glp_gl.glLoadIdentity
#define glLoadMatrixf glp_gl.glLoadMatrixf
#define glLogicOp glp_gl.glLogicOp
#define glMatrixMode glp_gl.glMatrixMode
#define glMultMatrixf glp_gl.glMultMatrixf
#define glOrtho glp_gl.glOrtho
#define glPixelStorei glp_gl.glPixelStorei
#define glPixelTransferf glp_gl.glPixelTransferf
#define glPixelTransferi glp_gl.glPixelTransferi
#define glPixelZoom glp_gl.glPixelZoom
#define glPointSize glp_gl.glPointSize
#define glPolygonStipple glp_gl.glPolygonStipple
#define glPopAttrib glp_gl.glPopAttrib
#define glPopClientAttrib glp_gl.glPopClientAttrib
#define glPopMatrix glp_gl.glPopMatrix
#define glPushAttrib glp_gl.glPushAttrib
#define glPushClientAttrib glp_gl.glPushClientAttrib
#define glPushMatrix glp_gl.glPushMatrix
#define glRasterPos2f glp_gl.glRasterPos2f
#define glReadBuffer glp_gl.glReadBuffer
#define glReadPixels glp_gl.glReadPixels
#define glRenderbufferStorage glp_gl.glRenderbufferStorage
#define glRotatef glp_gl.glRotatef
#define glScalef glp_gl.glScalef
#define glScissor glp_gl.glScissor
#define glShadeModel glp_gl.glShadeModel
#define glStencilFunc glp_gl.glStencilFunc
#define glStencilOp glp_gl.glStencilOp
#define glTexCoord2f glp_gl.glTexCoord2f
#define glTexEnvfv glp_gl.glTexEnvfv
#define glTexEnvi glp_gl.glTexEnvi
#define glTexImage2D glp_gl.glTexImage2D
#define glTexParameteri glp_gl.glTexParameteri
#define glTranslatef glp_gl.glTranslatef
#define glVertex2f glp_gl.glVertex2f
#define glViewport glp_gl.glViewport
#define OSMesaCreateContextExt glp_gl.OSMesaCreateContextExt
#define OSMesaDestroyContext glp_gl.OSMesaDestroyContext
#define OSMesaMakeCurrent glp_gl.OSMesaMakeCurrent
#endif
