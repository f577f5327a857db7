// A loop that reads a header through a refill macro, as gzip decoders do:
// the refill is a call that sets the read position through its address, so
// the position stays in memory, and the calls the loop hands its stream,
// source and sink to put every pointer cell into one alias set. Each store
// to the position then gives every possible alias a new variable, and no
// two prefixes hold the same ones. Those variables are alike, made by the
// same store for the same object, so the prefixes are joined as they are
// built; told apart by the variables themselves, the ways doubled at every
// read in the last step of the retry ladder, which has no path limit, and
// ran for minutes through gigabytes of memory.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %within_time %mirzel -zEnableFunctions %t.bc | FileCheck %s
// RUN: %within_time %mirzel %t.bc | FileCheck %s
// CHECK-LABEL: Function headers
// CHECK:       line 59 / 58
// CHECK-NEXT:  FAILED{{.*}} to compute RF

struct source {
  int file;
  unsigned char *buffer;
};

struct stream {
  unsigned char *next_in;
  unsigned avail_in;
  char *message;
};

struct sink {
  int file;
  int check;
  unsigned long crc;
  unsigned long total;
};

unsigned char buffer[4096];

// Decodes what follows the header from strm, refilling through from.
int decode(struct stream *strm, void *from, struct sink *to);

// Refills the buffer: sets *at to its start and gives the bytes read.
unsigned refill(void *from, unsigned char **at);

#define NEXT()                                                             \
  (have ? 0 : (have = refill(from, &next)),                                \
   last = have ? (have--, (int)(*next++)) : -1)

int headers(struct stream *strm, int file) {
  int last, count = 0;
  unsigned have = 0, flags;
  unsigned char *next = 0;
  struct source source, *from = &source;
  struct sink sink;
  source.file = file;
  source.buffer = buffer;
  strm->next_in = 0;
  for (;;) {
    if (NEXT() == -1)
      break;
    if (last != 31 || NEXT() != 139) {
      strm->message = (char *)"incorrect header check";
      break;
    }
    flags = NEXT();
    NEXT(); NEXT(); NEXT(); NEXT();
    if (last == -1)
      break;
    if (flags & 2) {
      NEXT(); NEXT();
    }
    if (last == -1)
      break;
    sink.file = file;
    sink.check = 1;
    sink.total = 0;
    strm->next_in = next;
    strm->avail_in = have;
    if (decode(strm, from, &sink) != 1)
      break;
    next = strm->next_in;
    have = strm->avail_in;
    count++;
  }
  return count;
}
