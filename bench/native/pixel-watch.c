/*
 * pixel-watch: starts a program and reports how long it takes until a colour shows on
 * the X screen. The bench uses it to time start-up from outside the program, so the
 * program under test runs exactly as a user runs it.
 *
 *   pixel-watch -c RRGGBB [-t tolerance] [-n pixels] [-T timeout-ms] [-i interval-us] -- program args...
 *
 * Prints "pid <pid>" as soon as the program is started, then "seen <ms>" once at least
 * <pixels> pixels of the screen lie within <tolerance> of the colour in every channel,
 * or "timeout" (exit status 2). The program is left running in a process group of its
 * own; ending it is the caller's job, so that the caller can look at it afterwards.
 *
 * The screen is copied through MIT-SHM when the server offers it, so each look costs
 * one copy inside the server and no socket transfer.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int shift_of(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) { mask >>= 1; s++; }
  return s;
}

static void usage(void) {
  fprintf(stderr, "usage: pixel-watch -c RRGGBB [-t tol] [-n pixels] [-T timeout-ms] [-i interval-us] -- program args...\n");
  exit(64);
}

int main(int argc, char **argv) {
  unsigned colour = 0;
  int have_colour = 0, tol = 16;
  long want = 50, timeout_ms = 30000, interval_us = 2000;
  int opt;
  while ((opt = getopt(argc, argv, "c:t:n:T:i:")) != -1) {
    switch (opt) {
      case 'c': colour = (unsigned)strtoul(optarg, NULL, 16); have_colour = 1; break;
      case 't': tol = atoi(optarg); break;
      case 'n': want = atol(optarg); break;
      case 'T': timeout_ms = atol(optarg); break;
      case 'i': interval_us = atol(optarg); break;
      default: usage();
    }
  }
  if (!have_colour || optind >= argc) usage();
  int wr = (colour >> 16) & 0xff, wg = (colour >> 8) & 0xff, wb = colour & 0xff;

  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) { fprintf(stderr, "pixel-watch: cannot open the display\n"); return 1; }
  int screen = DefaultScreen(dpy);
  Window root = RootWindow(dpy, screen);
  int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
  Visual *visual = DefaultVisual(dpy, screen);
  int rs = shift_of(visual->red_mask), gs = shift_of(visual->green_mask), bs = shift_of(visual->blue_mask);

  XShmSegmentInfo shm;
  XImage *image = NULL;
  int use_shm = XShmQueryExtension(dpy);
  if (use_shm) {
    image = XShmCreateImage(dpy, visual, DefaultDepth(dpy, screen), ZPixmap, NULL, &shm, width, height);
    shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(dpy, &shm);
    XSync(dpy, False);
    shmctl(shm.shmid, IPC_RMID, NULL); /* freed once both sides detach */
  }

  double t0 = now_ms();
  pid_t pid = fork();
  if (pid < 0) { perror("pixel-watch: fork"); return 1; }
  if (pid == 0) {
    setpgid(0, 0);
    close(ConnectionNumber(dpy));
    execvp(argv[optind], argv + optind);
    fprintf(stderr, "pixel-watch: cannot run %s: %s\n", argv[optind], strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);
  printf("pid %d\n", (int)pid);
  fflush(stdout);

  for (;;) {
    double t = now_ms();
    if (t - t0 > timeout_ms) { printf("timeout\n"); fflush(stdout); return 2; }
    XImage *img = image;
    if (use_shm) {
      XShmGetImage(dpy, root, image, 0, 0, AllPlanes);
    } else {
      img = XGetImage(dpy, root, 0, 0, width, height, AllPlanes, ZPixmap);
    }
    /* The copy shows the screen as it stood when the copy was made, so that moment,
       not the end of the scan below, is when the colour was seen. */
    double grabbed = now_ms();
    long found = 0;
    if (img && img->bits_per_pixel == 32) {
      for (int y = 0; y < height && found < want; y++) {
        const unsigned *row = (const unsigned *)(img->data + (size_t)y * img->bytes_per_line);
        for (int x = 0; x < width; x++) {
          unsigned p = row[x];
          int r = (p >> rs) & 0xff, g = (p >> gs) & 0xff, b = (p >> bs) & 0xff;
          if (abs(r - wr) <= tol && abs(g - wg) <= tol && abs(b - wb) <= tol && ++found >= want) break;
        }
      }
    }
    if (!use_shm && img) XDestroyImage(img);
    if (found >= want) {
      printf("seen %.2f\n", grabbed - t0);
      fflush(stdout);
      return 0;
    }
    usleep((useconds_t)interval_us);
  }
}
