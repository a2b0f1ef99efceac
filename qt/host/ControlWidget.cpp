// Window host: to be written.
