// System information: filled in with the support token work.
