// Beside the default method, in its folder.
