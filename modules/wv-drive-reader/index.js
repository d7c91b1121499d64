'use strict';

module.exports = require('wv-native-frame').loadAddon(__dirname, 'wv_drive_reader');
