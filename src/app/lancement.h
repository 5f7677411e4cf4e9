#pragma once
// The program's entry, kept apart from the application shell's headers so
// that app/main.cpp includes nothing else.

int lancerNuvra(int argc, char **argv);
