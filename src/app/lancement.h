#pragma once
// The program's entry, kept apart from the module "main" so that
// src/main.cpp can call it (a namespace named main cannot be seen there).

int lancerNuvra(int argc, char **argv);
