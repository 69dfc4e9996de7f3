// zvclient: the remote control of a home-automation installation.
#include "app/AppStartup.h"

int main() { return ClientMain(); }
