// Vardeck: backups of Firebird databases, run from the command line, from
// scheduled jobs and from the desktop.
int main() { return 0; }
