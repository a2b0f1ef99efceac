// THebdoraWidget: to be written.
