/* A disc-copy engine library that lacks DVDCopyStart and the functions
 * after it: the copier must refuse its tasks instead of calling them. */

#include <stdint.h>

static int engine;

__attribute__((visibility("default"))) void* DVDCopyCreate(void) { return &engine; }
__attribute__((visibility("default"))) int DVDCopySetCallBack(void* h, void* cb, void* user) {
  (void)h;
  (void)cb;
  (void)user;
  return 1;
}
__attribute__((visibility("default"))) int DVDCopySetAppPath(void* h, const uint32_t* p) {
  (void)h;
  (void)p;
  return 1;
}
__attribute__((visibility("default"))) int DVDCopySetTask(void* h, const uint32_t* s,
                                                          const uint32_t* d) {
  (void)h;
  (void)s;
  (void)d;
  return 1;
}
__attribute__((visibility("default"))) int DVDCopySetMode(void* h, int m) {
  (void)h;
  (void)m;
  return 1;
}
