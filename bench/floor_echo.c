/* The least a program can do on a terminal: switch it to raw mode, write
   one byte to say it runs, then answer every byte read with one byte. The
   benchmark's floor for the start and for the key-to-frame time. */
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios modes;
  char byte = '.';
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  if (write(STDOUT_FILENO, &byte, 1) != 1) return 1;
  while (read(STDIN_FILENO, &byte, 1) == 1) {
    if (write(STDOUT_FILENO, &byte, 1) != 1) return 1;
  }
  return 0;
}
